// The image load tool's version data, message catalogue and usage screen.
#pragma once

#include "tools/common/tool.h"

namespace tessel::tools::grabrestore {

enum Message {
  kFileCaption = 1,
  kOpenFailed = 2,
  kLoadFailed = 13,
  kBadValue = 14,
  kWrongOption = 15,
};

inline constexpr CatalogueEntry kMessages[] = {
    {kFileCaption, text::kFileCaption},
    {kOpenFailed, "ファイルオープンに失敗しました"},
    {4, text::kSystemCaption},
    {5, text::kNoMemory},
    {6, text::kPageFailed},
    {kLoadFailed, "ロードの途中でエラーが発生しました。"},
    {kBadValue, text::kBadValue},
    {kWrongOption, text::kWrongOption},
    {16, text::kDriverUnreachable},
};

inline const ToolDescription kDescription = {
    .version = {.fileDescription = "ｲﾒｰｼﾞ ﾛｰﾄﾞ", .internalName = "grabrestore"},
    .catalogue = MessageCatalogue(kMessages),
    .usage = {.description = "保存した画像ファイルを読み込んで、フレームメモリに表示します。\n\n",
              .synopsis = "%s [オプション] [ファイルのパス名]ファイル名\n",
              .optionList = "\nオプション:\n"
                            "  /x数値    読み込む画像のx座標を指定します。\n"
                            "  /y数値    読み込む画像のy座標を指定します。\n"
                            "  /w数値    読み込む画像の横幅を指定します。\n"
                            "  /h数値    読み込む画像の縦幅を指定します。\n"
                            "  /i        画像を読み込む前に、フレームメモリ上の画像を消去します。\n"
                            "  /n数値    使用するボードの番号を指定します。\n"
                            "  /s数値    使用するボードの精度を指定します(0=8ﾋﾞｯﾄ,1=10ﾋﾞｯﾄ)。\n"
                            "  /?        コマンドの使用法を表示します。\n\n"
                            "使用例:\n"
                            "  %s test.dat\n"
                            "  %s test.bmp /x100 /y200\n"
                            "  %s test.bmp /w64 /h64\n"},
    .binding = {.driverUnreachable = 16},
    .registerMask = 0x577E,
};

}  // namespace tessel::tools::grabrestore
