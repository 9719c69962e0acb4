// The fill tool's version data, message catalogue and usage screen.
#pragma once

#include "tools/common/tool.h"

namespace tessel::tools::grabpaint {

inline constexpr CatalogueEntry kMessages[] = {
    {4, text::kSystemCaption},      {5, text::kNoMemory},     {6, text::kPageFailed},
    {22, text::kDriverUnreachable}, {23, text::kWrongOption},
};
inline constexpr int kWrongOptionMessage = 23;

inline constexpr const char* kCommandList =
    "    x:n            n = x座標\n"
    "    y:n            n = y座標\n"
    "    w:n            n = 横幅\n"
    "    h:n            n = 縦幅\n"
    "    i:n            n = 明るさ\n"
    "    m:n            n = 演算モード(0=XOR 1=OR 2=SET)\n"
    "    help           入力コマンドの使用法の表示\n"
    "    fill           塗りつぶしの実行\n"
    "    list           入力データの一覧表示\n"
    "    quit/^Z/ファイルの終わり  終了\n";

inline const ToolDescription kDescription = {
    .version = {.fileDescription = "塗りつぶし", .internalName = "grabpaint", .tailBufferSize = 64},
    .catalogue = MessageCatalogue(kMessages),
    .usage = {.description = "標準入力の内容に従って長方形領域を塗りつぶします。\n\n",
              .synopsis = "%s [オプション] [ファイル名]",
              .optionList = "\nオプション:\n  /i数値    使用するボードの番号を指定します。\n"
                            "  /?        コマンドの使用法を表示します。\n\n  ファイル(標準入力)の内容:\n",
              .commandList = kCommandList},
    .binding = {.driverUnreachable = 22},
    .registerMask = 0x477E,
};

}  // namespace tessel::tools::grabpaint
