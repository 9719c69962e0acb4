// The text sample window's version data and numbered texts.
#pragma once

#include "tools/common/message_catalogue.h"
#include "tools/common/tool_identity.h"

namespace tessel::apps::letterdemo {

inline constexpr tools::VersionData kVersion = {
    .fileDescription = "文字表示ｻﾝﾌﾟﾙ", .internalName = "letterdemo", .productVersion = "1, 5, 0, 1"};

namespace text {
inline constexpr int kSystemCaption = 8;
inline constexpr int kDriverError = 9;
inline constexpr int kPageFailed = 10;
inline constexpr int kNoBoard = 11;
inline constexpr int kDefaultText = 23;
inline constexpr int kDefaultX = 24;
inline constexpr int kDefaultY = 25;
inline constexpr int kDefaultSize = 26;
inline constexpr int kDefaultItalic = 27;
inline constexpr int kDefaultFace = 28;
}  // namespace text

inline constexpr tools::CatalogueEntry kTexts[] = {
    {text::kSystemCaption, tools::text::kSystemCaption},
    {text::kDriverError, "ドライバーでエラーが発生しました。"},
    {text::kPageFailed, tools::text::kPageFailed},
    {text::kNoBoard, "拡張スロットにＴｅｓｓｅｌが有りません。"},
    {text::kDefaultText, "Welcome to Tessel"},
    {text::kDefaultX, "50"},
    {text::kDefaultY, "50"},
    {text::kDefaultSize, "50"},
    {text::kDefaultItalic, "1"},
    {text::kDefaultFace, "ＭＳ Ｐ明朝"},
};

inline constexpr const char* kPlatformLine = "Windows 95";
inline constexpr const char* kVersionCaptionSuffix = "のﾊﾞｰｼﾞｮﾝ情報";

}  // namespace tessel::apps::letterdemo
