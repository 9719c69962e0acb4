// The controls of templates 101 and 102. Left column: memory format, access page, capture (with
// the camera and averaging-unit boxes inside). Right column: display, (102) look-up table, write
// page, the three address lines and the two buttons at the bottom right.
#include "lib/panel/panel_template.h"

#include <algorithm>
#include <array>

#include "board/board_facts.h"

namespace tessel::panel {
namespace {

using K = ControlKind;
using G = ControlGroup;

// The parts both templates share, joined into each template's table below.
constexpr std::array<ControlSpec, 6> kMemoryFormat{{
    {-1, K::Group, "メモリ形式", G::MemoryFormat, {7, 4, 110, 68}},
    {id::kMix, K::Radio, "ﾐｯｸｽ ﾓｰﾄﾞ(&M)", G::MemoryFormat, {13, 14, 100, 10}},
    {id::kSeparateEven, K::Radio, "ｾﾊﾟﾚｰﾄ ﾓｰﾄﾞ･偶数ﾌｨｰﾙﾄﾞ(&E)", G::MemoryFormat, {13, 25, 100, 10}},
    {id::kSeparateOdd, K::Radio, "ｾﾊﾟﾚｰﾄ ﾓｰﾄﾞ･奇数ﾌｨｰﾙﾄﾞ(&O)", G::MemoryFormat, {13, 36, 100, 10}},
    {id::kSeparateFrame, K::Radio, "ｾﾊﾟﾚｰﾄ ﾓｰﾄﾞ･ﾌﾚｰﾑ(&S)", G::MemoryFormat, {13, 47, 100, 10}},
    {id::kTenBit, K::Check, "10ﾋﾞｯﾄ精度(&Q)", G::MemoryFormat, {13, 58, 100, 10}},
}};

constexpr DialogRect kPageGroupRect{7, 74, 110, 30};
constexpr std::array<ControlSpec, 5> kPages{{
    {id::kPage0, K::PushRadio, "&0", G::AccessPage, {13, 85, 23, 14}},
    {id::kPage1, K::PushRadio, "&1", G::AccessPage, {39, 85, 23, 14}},
    {id::kPage2, K::PushRadio, "&2", G::AccessPage, {65, 85, 23, 14}},
    {id::kPage3, K::PushRadio, "&3", G::AccessPage, {91, 85, 23, 14}},
    {-1, K::Group, "取り込み", G::Capture, {7, 106, 110, 120}},
}};

constexpr std::array<ControlSpec, 12> kCapture{{
    {id::kOneShot, K::Push, "ﾜﾝｼｮｯﾄ(&T)", G::Capture, {13, 130, 32, 14}},
    {id::kContinuous, K::PushCheck, "連続(&C)", G::Capture, {47, 130, 32, 14}},
    {id::kBurst, K::PushCheck, "連写(&Y)", G::Capture, {81, 130, 30, 14}},
    {-1, K::Group, "ﾌﾚｰﾑｼｬｯﾀｰｶﾒﾗ", G::Camera, {13, 148, 98, 24}},
    {id::kCameraConnect, K::Check, "接続(&V)", G::Camera, {19, 158, 60, 10}},
    {id::kAveragingGroup, K::Group, "平均化ﾕﾆｯﾄ", G::AveragingUnit, {13, 174, 98, 48}},
    {id::kAveragingOff, K::Radio, "OFF(&D)", G::AveragingUnit, {19, 184, 40, 10}},
    {id::kAverage, K::Radio, "平均(&A)", G::AveragingUnit, {19, 196, 40, 10}},
    {id::kCountLabel, K::Label, "回数", G::AveragingUnit, {60, 197, 16, 8}},
    {id::kCountValue, K::Value, "1", G::AveragingUnit, {77, 195, 20, 11}},
    {id::kCountUpDown, K::UpDown, "", G::AveragingUnit, {98, 195, 10, 11}},
    {id::kIntegrate, K::Radio, "積算(&U)", G::AveragingUnit, {19, 208, 40, 10}},
}};

constexpr std::array<ControlSpec, 3> kDisplay{{
    {id::kLiveImage, K::Radio, "入力生画像(&N)", G::Display, {130, 14, 96, 10}},
    {id::kFrameImage, K::Radio, "ﾌﾚｰﾑ ﾒﾓﾘ画像(&F)", G::Display, {130, 25, 96, 10}},
    {id::kSuperimpose, K::Radio, "ｽｰﾊﾟｰｲﾝﾎﾟｰｽﾞ(&I)", G::Display, {130, 36, 96, 10}},
}};

constexpr std::array<ControlSpec, 8> kBottomRight{{
    {-1, K::Label, "物理ﾒﾓﾘ ﾍﾞｰｽ ｱﾄﾞﾚｽ", G::Addresses, {124, 175, 64, 8}},
    {id::kPhysicalBase, K::Value, "", G::Addresses, {190, 174, 42, 10}},
    {-1, K::Label, "I/O ﾍﾞｰｽ ｱﾄﾞﾚｽ", G::Addresses, {124, 187, 64, 8}},
    {id::kIoBase, K::Value, "", G::Addresses, {190, 186, 42, 10}},
    {-1, K::Label, "ﾚｼﾞｽﾀ内容", G::Addresses, {124, 199, 64, 8}},
    {id::kRegisterImage, K::Value, "", G::Addresses, {190, 198, 42, 10}},
    {id::kSaveSettings, K::Push, "設定保存(&R)", G::Buttons, {124, 212, 52, 14}},
    {id::kClose, K::DefaultPush, "終了", G::Buttons, {180, 212, 52, 14}},
}};

// The write-page radios of a template, the group box at `y`.
constexpr std::array<ControlSpec, 6> writePage(int y, const std::array<std::string_view, 4>& pageCaptions) {
  return {{
      {id::kWritePageGroup, K::Group, "書込ﾍﾟｰｼﾞ", G::WritePage, {124, y, 108, 68}},
      {id::kWritePageOff, K::Radio, "OFF(ｱｸｾｽﾍﾟｰｼﾞ･&W)", G::WritePage, {130, y + 10, 96, 10}},
      {id::kWritePage0, K::Radio, pageCaptions[0], G::WritePage, {130, y + 21, 96, 10}},
      {id::kWritePage1, K::Radio, pageCaptions[1], G::WritePage, {130, y + 32, 96, 10}},
      {id::kDualPage0, K::Radio, pageCaptions[2], G::WritePage, {130, y + 43, 96, 10}},
      {id::kDualPage1, K::Radio, pageCaptions[3], G::WritePage, {130, y + 54, 96, 10}},
  }};
}

template <size_t... N>
constexpr auto join(const std::array<ControlSpec, N>&... parts) {
  std::array<ControlSpec, (N + ...)> all{};
  size_t at = 0;
  ((std::copy(parts.begin(), parts.end(), all.begin() + at), at += N), ...);
  return all;
}

constexpr auto kOlderControls = join(
    kMemoryFormat, std::array<ControlSpec, 1>{{{-1, K::Group, "ｱｸｾｽ ﾍﾟｰｼﾞ", G::AccessPage, kPageGroupRect}}},
    kPages,
    std::array<ControlSpec, 1>{
        {{id::kPositionCorrection, K::Check, "位置補正(&P)", G::Capture, {13, 116, 60, 10}}}},
    kCapture, std::array<ControlSpec, 1>{{{-1, K::Group, "表示", G::Display, {124, 4, 108, 60}}}}, kDisplay,
    std::array<ControlSpec, 1>{{{id::kAuxImage, K::Check, "補助画像(&X)", G::Display, {130, 48, 96, 10}}}},
    writePage(68, {"排他ﾍﾟｰｼﾞ ０(&4)", "排他ﾍﾟｰｼﾞ １(&5)", "ﾃﾞｭｱﾙﾍﾟｰｼﾞ ０(&6)", "ﾃﾞｭｱﾙﾍﾟｰｼﾞ １(&7)"}),
    kBottomRight);

constexpr auto kNewerControls = join(
    kMemoryFormat,
    std::array<ControlSpec, 1>{{{-1, K::Group, "ｱｸｾｽ (出力）ﾍﾟｰｼﾞ", G::AccessPage, kPageGroupRect}}}, kPages,
    kCapture, std::array<ControlSpec, 1>{{{-1, K::Group, "表示", G::Display, {124, 4, 108, 48}}}}, kDisplay,
    std::array<ControlSpec, 7>{{
        {id::kLutGroup, K::Group, "入力ルックアップテーブル", G::LookUpTable, {124, 54, 108, 46}},
        {id::kLutOff, K::Radio, "OFF(&Z)", G::LookUpTable, {130, 64, 50, 10}},
        {id::kLutInvert, K::Radio, "反転(&X)", G::LookUpTable, {130, 75, 50, 10}},
        {id::kLutGamma, K::Radio, "ガンマ補正(&G)", G::LookUpTable, {130, 86, 57, 10}},
        {id::kGammaLabel, K::Label, "γ=", G::LookUpTable, {188, 87, 8, 8}},
        {id::kGammaValue, K::Value, "2.20", G::LookUpTable, {196, 85, 21, 11}},
        {id::kGammaUpDown, K::UpDown, "", G::LookUpTable, {218, 85, 10, 11}},
    }},
    writePage(102, {"ﾍﾟｰｼﾞ ０（排他ﾊﾞﾝｸ）(&4)", "ﾍﾟｰｼﾞ １（排他ﾊﾞﾝｸ）(&5)", "ﾍﾟｰｼﾞ ０（同一ﾊﾞﾝｸ）(&6)",
                    "ﾍﾟｰｼﾞ １（同一ﾊﾞﾝｸ）(&7)"}),
    kBottomRight);

constexpr std::string_view kCaption = "ﾎﾞｰﾄﾞ制御";
constexpr std::string_view kFont = "ＭＳ Ｐゴシック";

constexpr DialogTemplate kOlder{kOlderPanel, kCaption, 239, 231, kFont, 9, kOlderControls};
constexpr DialogTemplate kNewer{kNewerPanel, kCaption, 239, 231, kFont, 9, kNewerControls};

}  // namespace

const DialogTemplate& panelTemplate(int boardRevision) {
  return boardRevision >= board::kSameBankRevision ? kNewer : kOlder;
}

const DialogTemplate& panelTemplateById(int templateId) {
  return templateId == kNewerPanel ? kNewer : kOlder;
}

const ControlSpec* findControl(const DialogTemplate& dialog, int controlId) {
  if (controlId == -1) return nullptr;
  for (const ControlSpec& control : dialog.controls)
    if (control.id == controlId) return &control;
  return nullptr;
}

}  // namespace tessel::panel
