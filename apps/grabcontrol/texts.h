// The launcher's version data, numbered texts and usage text.
#pragma once

#include "apps/common/version_dialog.h"
#include "tools/common/message_catalogue.h"
#include "tools/common/tool_identity.h"

namespace tessel::apps::grabcontrol {

inline constexpr tools::VersionData kVersion = {
    .fileDescription = "ｺﾝﾄﾛｰﾙ ﾊﾟﾈﾙ", .internalName = "grabcontrol", .productVersion = "3, 0, 3, 0"};

inline constexpr tools::CatalogueEntry kTexts[] = {
    {4, tools::text::kSystemCaption},
    {5, "ドライバーでエラーが発生しました。"},
    {7, "拡張スロットにＴｅｓｓｅｌが有りません。"},
    {15, tools::text::kWrongOption},
    {25, "のﾊﾞｰｼﾞｮﾝ情報"},
};

// The usage box's text; "%s" is the program's name in upper case.
inline constexpr const char* kUsage =
    "コントロール レジスタの設定パネルを表示します。\n\n"
    "%s [オプション]\n"
    "\nオプション:\n  /i数値    使用するボードの番号を指定します。\n"
    "  /h        コマンドのバージョン情報を表示します。\n"
    "  /?        コマンドの使用法を表示します。\n";
// The usage text is held in a buffer of this many bytes.
inline constexpr size_t kUsageBufferSize = 500;

inline constexpr const char* kPlatformLine = "Windows 95,98,ME/NT,2000";

}  // namespace tessel::apps::grabcontrol
