// The panel's logic: the opening steps, the commands of the controls, the two up-downs, and the
// rules that enable and check the page and write-page buttons. Every command that changes the
// board is followed by a read-back of the registers into the image the panel shows.
#include "lib/panel/panel_model.h"

#include <algorithm>
#include <utility>

#include "board/board_facts.h"
#include "lib/panel/board_control.h"
#include "lib/panel/settings_file.h"

namespace tessel::panel {
namespace {

using namespace tessel::board;

// The first control of the sorted list whose id is not below `id`.
template <typename Controls>
auto firstNotBefore(Controls& controls, int id) {
  return std::lower_bound(controls.begin(), controls.end(), id,
                          [](const auto& entry, int wanted) { return entry.first < wanted; });
}

bool isRadio(ControlKind kind) { return kind == ControlKind::Radio || kind == ControlKind::PushRadio; }
bool isToggle(ControlKind kind) { return kind == ControlKind::Check || kind == ControlKind::PushCheck; }

// Both up-downs' ranges: the averaging count index less one, and the gamma in hundredths.
constexpr int kGammaMinPosition = 1;
constexpr int kGammaMaxPosition = 999;

}  // namespace

PanelModel::PanelModel(LibraryState& library, RegisterPort& port, PanelIdentity identity)
    : library_(library),
      board_(library.boardControl),
      port_(port),
      identity_(identity),
      template_(&panelTemplate(library.boardControl.boardRevision)),
      title_(template_->caption) {
  for (const ControlSpec& control : template_->controls) {
    if (control.id == -1) continue;
    auto at = firstNotBefore(controls_, control.id);
    if (at == controls_.end() || at->first != control.id)
      at = controls_.insert(at, {control.id, ControlState{}});
    at->second.text = std::string(control.caption);
  }
}

PanelModel::PanelModel(const PanelModel& other, LibraryState& library, RegisterPort& port)
    : library_(library),
      board_(library.boardControl),
      port_(port),
      identity_(other.identity_),
      template_(other.template_),
      controls_(other.controls_),
      title_(other.title_),
      finished_(other.finished_),
      result_(other.result_),
      captureEnded_(other.captureEnded_),
      unitsProbed_(other.unitsProbed_),
      memoryKnown_(other.memoryKnown_),
      countsKnown_(other.countsKnown_) {}

const ControlState* PanelModel::state(int controlId) const {
  auto found = firstNotBefore(controls_, controlId);
  return found == controls_.end() || found->first != controlId ? nullptr : &found->second;
}

ControlState* PanelModel::find(int controlId) {
  auto found = firstNotBefore(controls_, controlId);
  return found == controls_.end() || found->first != controlId ? nullptr : &found->second;
}

std::vector<int> PanelModel::takeChanged() { return std::exchange(changed_, {}); }

void PanelModel::touch(int controlId) {
  if (std::find(changed_.begin(), changed_.end(), controlId) == changed_.end()) changed_.push_back(controlId);
  if (observer_) observer_(controlId);
}

void PanelModel::setEnabled(int controlId, bool enabled) {
  ControlState* control = find(controlId);
  if (control == nullptr || control->enabled == enabled) return;
  control->enabled = enabled;
  touch(controlId);
}

// Checking a radio button unchecks the other radio buttons of its group: each group is one choice.
void PanelModel::setChecked(int controlId, bool checked) {
  ControlState* control = find(controlId);
  if (control == nullptr) return;
  const ControlSpec* layout = findControl(*template_, controlId);
  if (checked && isRadio(layout->kind)) {
    for (const ControlSpec& other : template_->controls)
      if (other.id != controlId && other.group == layout->group && isRadio(other.kind))
        setChecked(other.id, false);
  }
  if (control->checked == checked) return;
  control->checked = checked;
  touch(controlId);
}

void PanelModel::setPressed(int controlId, bool pressed) {
  ControlState* control = find(controlId);
  if (control == nullptr || control->pressed == pressed) return;
  control->pressed = pressed;
  touch(controlId);
}

void PanelModel::setText(int controlId, std::string text) {
  ControlState* control = find(controlId);
  if (control == nullptr || control->text == text) return;
  control->text = std::move(text);
  touch(controlId);
}

void PanelModel::setUpDown(int controlId, int minimum, int maximum, int position) {
  ControlState* control = find(controlId);
  if (control == nullptr) return;
  position = std::clamp(position, minimum, maximum);
  if (control->minimum == minimum && control->maximum == maximum && control->position == position) return;
  control->minimum = minimum;
  control->maximum = maximum;
  control->position = position;
  touch(controlId);
}

bool PanelModel::isChecked(int controlId) const {
  const ControlState* control = state(controlId);
  return control != nullptr && control->checked;
}

bool PanelModel::usable(int controlId) const {
  const ControlState* control = state(controlId);
  return control != nullptr && control->enabled;
}

bool PanelModel::newerBoard() const { return board_.boardRevision >= kSameBankRevision; }

void PanelModel::showAveragingCount(int countIndex) {
  setText(id::kCountValue, std::to_string(1u << std::clamp(countIndex, 0, 8)));
}

void PanelModel::showGamma() { setText(id::kGammaValue, formatGamma(board_.gamma)); }

void PanelModel::open(const char* settingsPath) {
  readSettings(board_, *library_.env.files, settingsPath);
  if (captureRunning(port_)) stopCapture(port_);
  openSteps(Restore::SavedImage);
}

void PanelModel::openOnBoard(const char* settingsPath) {
  readSettings(board_, *library_.env.files, settingsPath);
  board_.registerImage = readRegisterImage(port_);
  takeAveragingMode(board_);
  openSteps(captureRunning(port_) ? Restore::Nothing : Restore::ProbedRegisters);
}

void PanelModel::openSteps(Restore restore) {
  title_ = std::string(kPanelNameString) + " ･ " + std::string(kBoardString) + " " +
           std::to_string(identity_.boardIndex);

  const uint32_t img = board_.registerImage;

  static constexpr int kFormatRadios[] = {id::kMix, id::kSeparateEven, id::kSeparateOdd, id::kSeparateFrame};
  setChecked(kFormatRadios[(img & kMemoryFormatMask) >> 1], true);
  setChecked(id::kTenBit, (img & (uint32_t{kTenBitPrecision} << 8)) != 0);
  switch (img & kDisplaySourceMask) {
    case 0x08:
      setChecked(id::kLiveImage, true);
      break;
    case 0x10:
      setChecked(id::kFrameImage, true);
      break;
    case 0x18:
      setChecked(id::kSuperimpose, true);
      break;
    default:
      break;
  }
  setChecked(id::kAuxImage, (img & kAuxImage) != 0);
  setChecked(id::kPositionCorrection, (img & kPositionCorrectionOff) == 0);
  setChecked(id::kCameraConnect, (img & (uint32_t{kCameraConnect} << 8)) != 0);
  setEnabled(id::kLutOff, true);
  setChecked(id::kLutOff, true);
  setEnabled(id::kLutInvert, true);
  setEnabled(id::kLutGamma, true);
  setEnabled(id::kGammaValue, true);
  setUpDown(id::kGammaUpDown, kGammaMinPosition, kGammaMaxPosition, static_cast<int>(board_.gamma * 100));
  showGamma();

  unitsProbed_ = restore != Restore::Nothing;
  if (!(unitsProbed_ ? probeAveragingUnit(port_) : averagingUnitShown(port_))) {
    board_.averagingIndex = kAveragingOffIndex;
    for (int control : {id::kAveragingGroup, id::kAveragingOff, id::kAverage, id::kCountLabel,
                        id::kCountValue, id::kCountUpDown, id::kIntegrate})
      setEnabled(control, false);
  }
  const bool extendedCounts = unitsProbed_ ? probeExtendedCounts(port_) : extendedCountsShown(port_);
  countsKnown_ = unitsProbed_ || extendedCounts;
  const int highestCount = extendedCounts ? 8 : 6;
  setUpDown(id::kCountUpDown, 0, highestCount - 1, board_.averagingCountIndex - 1);
  showAveragingCount(board_.averagingCountIndex);

  const int a = board_.averagingIndex;
  const bool counting = a >= 1 && a <= 8;
  if (a == kAveragingOffIndex) setChecked(id::kAveragingOff, true);
  if (counting) setChecked(id::kAverage, true);
  if (a == kIntegrateIndex) setChecked(id::kIntegrate, true);
  for (int control : {id::kCountLabel, id::kCountValue, id::kCountUpDown}) setEnabled(control, counting);

  if (unitsProbed_) {
    restoreAveraging(board_, port_);
    memoryKnown_ = probeFullMemory(board_, port_);
  } else {
    board_.fullMemory = upperPagesShown(port_);
    memoryKnown_ = board_.fullMemory;
  }
  pageButtons(static_cast<uint8_t>(img >> 8));
  writePageButtons((img >> 24) & 0x0F, (img & (uint32_t{kTenBitPrecision} << 8)) != 0);
  if (restore == Restore::SavedImage) restoreWritePage(board_, port_);

  setText(id::kPhysicalBase,
          identity_.physicalBase ? formatHex(*identity_.physicalBase & ~uint32_t{0xF}, 8) : "--------");
  setText(id::kIoBase, formatHex(identity_.ioBase, 4));
  setText(id::kRegisterImage, formatHex(board_.registerImage, 8));
  if (restore == Restore::SavedImage) {
    restoreRegisters01(board_, port_);
  } else if (restore == Restore::ProbedRegisters) {
    restoreRegister1(board_, port_);
  }
}

void PanelModel::pageButtons(uint8_t register1) {
  const bool tenBit = (register1 & kTenBitPrecision) != 0;
  const bool upperPages = board_.fullMemory && !tenBit;
  setEnabled(id::kPage1, board_.fullMemory || !tenBit);
  setEnabled(id::kPage2, upperPages);
  setEnabled(id::kPage3, upperPages);
  setChecked(id::kPage2, false);
  setChecked(id::kPage3, false);
  const int page = (register1 & kAccessPageMask) & (upperPages ? 3 : 1);
  setChecked(id::kPage0 + page, true);
  setEnabled(id::kAuxImage, tenBit);
}

void PanelModel::writePageButtons(uint32_t mode, bool tenBit) {
  const bool present = writePagePresent(port_);
  for (int control : {id::kWritePageGroup, id::kWritePageOff, id::kDualPage0, id::kWritePage0})
    setEnabled(control, present);
  setEnabled(id::kDualPage1, present && !tenBit);
  setEnabled(id::kWritePage1, present && !tenBit);
  if (!present) return;
  for (int control : {id::kWritePageOff, id::kWritePage0, id::kWritePage1, id::kDualPage0, id::kDualPage1})
    setChecked(control, false);
  const uint32_t q = mode & (tenBit ? 6u : 7u);
  if (q <= 1) setChecked(id::kWritePageOff, true);
  if (q == 2) setChecked(id::kWritePage0, true);
  if (q == 3) setChecked(id::kWritePage1, true);
  if (q == 4 || (q == 6 && newerBoard())) setChecked(id::kDualPage0, true);
  if (q == 5 || (q == 7 && newerBoard())) setChecked(id::kDualPage1, true);
}

void PanelModel::handle(const PanelEvent& event) {
  if (finished_) return;
  switch (event.kind) {
    case PanelEvent::Kind::Close:
    case PanelEvent::Kind::Escape:
      command(event.id);
      refresh();
      return;
    case PanelEvent::Kind::Position: {
      const ControlSpec* layout = findControl(*template_, event.id);
      if (layout == nullptr || layout->kind != ControlKind::UpDown || !usable(event.id)) return;
      const ControlState& control = *state(event.id);
      setUpDown(event.id, control.minimum, control.maximum, event.value);
      upDown(event.id);
      refresh();
      return;
    }
    case PanelEvent::Kind::Click:
    case PanelEvent::Kind::Check: {
      const ControlSpec* layout = findControl(*template_, event.id);
      if (layout == nullptr || !usable(event.id)) return;
      if (event.kind == PanelEvent::Kind::Check && isRadio(layout->kind) && !event.checked) return;
      applyUserChoice(event);
      if (command(event.id) && event.id != id::kSaveSettings) refresh();
      return;
    }
  }
}

// What the dialog manager does with a person's click before the command arrives.
void PanelModel::applyUserChoice(const PanelEvent& event) {
  const ControlKind kind = findControl(*template_, event.id)->kind;
  if (isRadio(kind)) {
    setChecked(event.id, true);
  } else if (isToggle(kind)) {
    setChecked(event.id, event.kind == PanelEvent::Kind::Check ? event.checked : !isChecked(event.id));
  }
}

bool PanelModel::command(int controlId) {
  auto r0 = [&] { return port_.read8(kRegister0); };
  auto r1 = [&] { return port_.read8(kRegister1); };
  auto write0 = [&](uint32_t value) {
    port_.write8(kRegister0, static_cast<uint8_t>(value));
    setChecked(id::kContinuous, false);
  };
  auto write1 = [&](uint32_t value) { port_.write8(kRegister1, static_cast<uint8_t>(value)); };
  auto averagingValues = [&](bool enabled) {
    for (int control : {id::kCountLabel, id::kCountValue, id::kCountUpDown}) setEnabled(control, enabled);
  };

  switch (controlId) {
    case id::kMix:
    case id::kSeparateEven:
    case id::kSeparateOdd:
    case id::kSeparateFrame:
      write0((r0() & 0x78u) | static_cast<uint32_t>(2 * (controlId - id::kMix)));
      return true;
    case id::kTenBit: {
      const uint32_t t = isChecked(id::kTenBit) ? kTenBitPrecision : 0;
      const uint32_t v = (r1() & 0x67u) | t | kRegister1Latch;
      write1(v);
      pageButtons(static_cast<uint8_t>(v));
      writePageButtons((board_.registerImage >> 24) & 0x0F, t != 0);
      return true;
    }
    case id::kLiveImage:
    case id::kFrameImage:
    case id::kSuperimpose: {
      uint32_t s = 0;
      if (isChecked(id::kLiveImage)) {
        s = 8;
      } else if (isChecked(id::kFrameImage)) {
        s = 16;
      } else if (isChecked(id::kSuperimpose)) {
        s = 24;
      }
      write0((r0() & 0x66u) | s);
      return true;
    }
    case id::kAuxImage:
      write0((r0() & 0x5Eu) | (isChecked(id::kAuxImage) ? kAuxImage : 0u));
      return true;
    case id::kPositionCorrection:
      write0((r0() & 0x3Eu) | (isChecked(id::kPositionCorrection) ? 0u : kPositionCorrectionOff));
      return true;
    case id::kOneShot:
      setPressed(id::kOneShot, true);
      captureEnded_ = singleCapture(board_, port_, [&] { setChecked(id::kContinuous, false); });
      setPressed(id::kOneShot, false);
      return true;
    case id::kCameraConnect:
      write1((r1() & 0x37u) | (isChecked(id::kCameraConnect) ? kCameraConnect : 0u) | kRegister1Latch);
      return true;
    case id::kSaveSettings:
      if (const int32_t error = writeSettings(board_, *library_.env.files)) library_.fail(error);
      return true;
    case id::kContinuous:
      setContinuousCapture(board_, port_, isChecked(id::kContinuous));
      return true;
    case id::kBurst:
      write1((r1() & 0x73u) | (isChecked(id::kBurst) ? kBurstCapture : 0u));
      return true;
    case id::kPage0:
    case id::kPage1:
    case id::kPage2:
    case id::kPage3:
      write1((r1() & 0x74u) | static_cast<uint32_t>(controlId - id::kPage0));
      return true;
    case id::kAveragingOff:
      setAveraging(board_, port_, Averaging::Off);
      averagingValues(false);
      return true;
    case id::kAverage:
      averagingValues(true);
      setAveraging(board_, port_, Averaging::Average);
      return true;
    case id::kIntegrate:
      averagingValues(false);
      setAveraging(board_, port_, Averaging::Integrate);
      return true;
    case id::kLutOff:
    case id::kLutGamma:
    case id::kLutInvert:
      board_.lutMode = controlId == id::kLutOff ? LutOff : controlId == id::kLutGamma ? LutGamma : LutInvert;
      loadInputLut(board_, port_, board_.lutMode);
      return true;
    case id::kWritePageOff:
    case id::kWritePage0:
    case id::kWritePage1:
      port_.write8(kRegister3, controlId == id::kWritePageOff ? 8 : controlId == id::kWritePage0 ? 10 : 11);
      return true;
    case id::kDualPage0:
      port_.write8(kRegister3, newerBoard() ? 14 : 12);
      return true;
    case id::kDualPage1:
      port_.write8(kRegister3, newerBoard() ? 15 : 13);
      return true;
    case id::kClose:
    case id::kCancel:
      if (newerBoard() && board_.lutMode != LutOff) {
        loadInputLut(board_, port_, LutOff);
        board_.lutMode = LutOff;
      }
      finished_ = true;
      result_ = 1;
      return true;
    default:
      return false;
  }
}

void PanelModel::upDown(int controlId) {
  const int position = state(controlId)->position;
  if (controlId == id::kCountUpDown) {
    const int n = (position + 1) & 0xFFFF;
    setAveragingCount(board_, port_, n);
    showAveragingCount(n);
  } else if (controlId == id::kGammaUpDown) {
    board_.gamma = (position & 0xFFFF) / 100.0;
    board_.gammaAsRead.reset();
    if (board_.lutMode == LutGamma) loadInputLut(board_, port_, LutGamma);
    showGamma();
  }
}

void PanelModel::refresh() {
  if (refreshRegisterImage(board_, port_)) setText(id::kRegisterImage, formatHex(board_.registerImage, 8));
}

}  // namespace tessel::panel
