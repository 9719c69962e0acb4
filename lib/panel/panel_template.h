// The two dialog templates of the control panel: template 101 for boards before revision 5, 102
// (with the input look-up table) from revision 5 on. Each control with its id, kind, caption
// (with its & mnemonic), group and place in dialog units, so that a view can lay them out.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

namespace tessel::panel {

// The ids of the addressed controls.
namespace id {
inline constexpr int kClose = 1;   // 終了 (default button); the close box posts it too
inline constexpr int kCancel = 2;  // Escape
inline constexpr int kMix = 1000, kSeparateEven = 1001, kSeparateOdd = 1002, kSeparateFrame = 1003;
inline constexpr int kTenBit = 1004;
inline constexpr int kLiveImage = 1005, kFrameImage = 1006, kSuperimpose = 1007, kAuxImage = 1008;
inline constexpr int kPositionCorrection = 1014;
inline constexpr int kOneShot = 1015;
inline constexpr int kCameraConnect = 1018;
inline constexpr int kPhysicalBase = 1019, kIoBase = 1020, kRegisterImage = 1021;
inline constexpr int kSaveSettings = 1022;
inline constexpr int kContinuous = 1023, kBurst = 1024;
inline constexpr int kPage0 = 1025, kPage1 = 1026, kPage2 = 1027, kPage3 = 1028;
inline constexpr int kAverage = 1031, kIntegrate = 1032;
inline constexpr int kLutGamma = 1033, kLutInvert = 1034;
inline constexpr int kCountUpDown = 1035, kGammaUpDown = 1036;
inline constexpr int kCountValue = 1050, kAveragingGroup = 1051, kCountLabel = 1052, kAveragingOff = 1053;
inline constexpr int kGammaValue = 1054, kLutGroup = 1055, kLutOff = 1056, kGammaLabel = 1057;
inline constexpr int kWritePageOff = 1059, kWritePage0 = 1064, kWritePageGroup = 1067, kWritePage1 = 1068;
inline constexpr int kDualPage0 = 1069, kDualPage1 = 1070;
}  // namespace id

enum class ControlKind {
  Group,        // group box
  Radio,        // radio button; the radios of one group form one exclusive choice
  Check,        // check box
  PushCheck,    // check box drawn as a push button
  PushRadio,    // radio button drawn as a push button
  Push,         // push button
  DefaultPush,  // the default push button (Return)
  Label,        // static text, left aligned
  Value,        // static text, centred, with a sunken edge: a value the panel shows
  UpDown,       // horizontal up-down control with arrow keys
};

enum class ControlGroup {
  MemoryFormat,
  AccessPage,
  Capture,
  Camera,
  AveragingUnit,
  Display,
  LookUpTable,
  WritePage,
  Addresses,
  Buttons,
};

// A rectangle in dialog units (x, y from the dialog's client area's top left).
struct DialogRect {
  int x, y, width, height;
};

// A control's caption (UTF-8), held in the table itself. A table of pointers to texts would be
// relocated, and so written, by every process that loads the library, though only the panel reads
// it: a page of the library's memory that each program would have to copy at its start.
class Caption {
 public:
  static constexpr size_t kCapacity = 63;
  constexpr Caption() = default;
  // The tables are constant: a caption too long for its room stops their compilation here.
  constexpr Caption(std::string_view text) : size_(static_cast<uint8_t>(text.size())) {
    if (text.size() > kCapacity) std::abort();
    for (size_t i = 0; i < text.size(); ++i) bytes_[i] = text[i];
  }
  constexpr Caption(const char* text) : Caption(std::string_view(text)) {}
  constexpr operator std::string_view() const { return {bytes_, size_}; }

 private:
  char bytes_[kCapacity] = {};
  uint8_t size_ = 0;
};

struct ControlSpec {
  int id;  // -1: never addressed (group frames and labels)
  ControlKind kind;
  Caption caption;  // empty for up-downs
  ControlGroup group;
  DialogRect rect;
};

struct DialogTemplate {
  int id;                    // 101 or 102
  std::string_view caption;  // replaced by the title when the panel opens
  int width, height;         // dialog units
  std::string_view fontFace;
  int fontPoints;
  std::span<const ControlSpec> controls;  // in tab order
};

inline constexpr int kOlderPanel = 101;
inline constexpr int kNewerPanel = 102;

// The template for a board revision: 102 from revision 5 on, else 101.
const DialogTemplate& panelTemplate(int boardRevision);
// A template by its id (101 or 102; any other id gives 101).
const DialogTemplate& panelTemplateById(int templateId);
// The control with `id` in a template; null when the template lacks it (or for id -1).
const ControlSpec* findControl(const DialogTemplate& dialog, int id);

// The library's string table: 1 the panel's name, 2 the word for board.
inline constexpr std::string_view kPanelNameString = "Tessel ｺﾝﾄﾛｰﾙ ﾊﾟﾈﾙ";
inline constexpr std::string_view kBoardString = "ﾎﾞｰﾄﾞ";

}  // namespace tessel::panel
