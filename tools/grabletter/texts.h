// The text tool's version data, message catalogue and usage screen.
#pragma once

#include "tools/common/tool.h"

namespace tessel::tools::grabletter {

inline constexpr CatalogueEntry kMessages[] = {
    {4, text::kSystemCaption},      {5, text::kNoMemory},     {6, text::kPageFailed},
    {13, text::kDriverUnreachable}, {14, text::kWrongOption},
};
inline constexpr int kWrongOptionMessage = 14;

inline constexpr const char* kCommandList =
    "    height:n       n = 文字の高さ\n"
    "    weight:n       n = 文字の太さ\n"
    "    italic:n       n = イタリック体の指定\n"
    "    underline:n    n = アンダーラインの指定\n"
    "    facename:str   str = フォント名の指定\n"
    "    x:n            n = x座標\n"
    "    y:n            n = y座標\n"
    "    inten:n        n = 明るさ\n"
    "    mode:n         n = 演算モード(0=XOR 1=OR 2=SET)\n"
    "    string:str     str = 文字列\n"
    "    help           入力コマンドの使用法の表示\n"
    "    textout        文字表示の実行\n"
    "    list           入力データの一覧表示\n"
    "    quit/^Z/ファイルの終わり  終了\n";

inline const ToolDescription kDescription = {
    .version = {.fileDescription = "文字表示", .internalName = "grabletter", .tailBufferSize = 64},
    .catalogue = MessageCatalogue(kMessages),
    .usage = {.description = "標準入力の内容に従って文字列を表示します。\n\n",
              .synopsis = "%s [オプション] [ファイル名]",
              .optionList = "\nオプション:\n  /i数値    使用するボードの番号を指定します。\n"
                            "  /?        コマンドの使用法を表示します。\n\n  ファイル(標準入力)の内容:\n",
              .commandList = kCommandList},
    .binding = {.driverUnreachable = 13},
    .registerMask = 0x477E,
};

}  // namespace tessel::tools::grabletter
