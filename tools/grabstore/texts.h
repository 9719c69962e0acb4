// The image save tool's version data, message catalogue and usage screen.
#pragma once

#include "tools/common/tool.h"

namespace tessel::tools::grabstore {

enum Message {
  kFileCaption = 1,
  kDeclined = 13,
  kOverwriteQuestion = 14,
  kBadValue = 15,
  kSaveFailed = 16,
  kWrongOption = 17,
};

inline constexpr CatalogueEntry kMessages[] = {
    {kFileCaption, text::kFileCaption},
    {4, text::kSystemCaption},
    {5, text::kNoMemory},
    {6, text::kPageFailed},
    {kDeclined, "中止しました。"},
    {kOverwriteQuestion, "すでにファイルがあります。上書きしますか？"},
    {kBadValue, text::kBadValue},
    {kSaveFailed, "セーブの途中でエラーが発生しました。"},
    {kWrongOption, text::kWrongOption},
    {18, text::kDriverUnreachable},
};

inline const ToolDescription kDescription = {
    .version = {.fileDescription = "ｲﾒｰｼﾞ ｾｰﾌﾞ", .internalName = "grabstore"},
    .catalogue = MessageCatalogue(kMessages),
    .usage = {.description = "フレームメモリ上の画像をファイルに保存します。\n\n",
              .synopsis = "%s [オプション] [ファイルのパス名]ファイル名\n",
              .optionList = "\nオプション:\n"
                            "  /x数値    保存する画像のx座標を指定します。\n"
                            "  /y数値    保存する画像のy座標を指定します。\n"
                            "  /w数値    保存する画像の横幅を指定します。\n"
                            "  /h数値    保存する画像の縦幅を指定します。\n"
                            "  /n数値    使用するボードの番号を指定します。\n"
                            "  /?        コマンドの使用法を表示します。\n\n"
                            "使用例:\n"
                            "  %s test.dat\n"
                            "  %s test.bmp /x100 /y200\n"
                            "  %s test.bmp /w64 /h64\n"},
    .binding = {.driverUnreachable = 18},
    .registerMask = 0x577E,
};

}  // namespace tessel::tools::grabstore
