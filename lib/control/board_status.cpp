// Decoding the registers, probing the units as the panel does, and the assignments that give the
// state back.
#include "lib/control/board_status.h"

#include <algorithm>

#include "board/board_facts.h"
#include "lib/control/vocabulary.h"
#include "lib/panel/board_control.h"
#include "lib/panel/panel_model.h"
#include "lib/panel/settings_file.h"
#include "platform/backend.h"

namespace tessel::control {
namespace {

using namespace tessel::board;
namespace id = panel::id;

void decode(BoardStatus& s) {
  const uint8_t r0 = s.registers[0];
  const uint8_t r1 = s.registers[1];
  s.memoryFormat = (r0 & kMemoryFormatMask) >> 1;
  s.displaySource = (r0 & kDisplaySourceMask) >> 3;
  s.auxImage = (r0 & kAuxImage) != 0;
  s.positionCorrection = (r0 & kPositionCorrectionOff) == 0;
  s.captureRunning = (r0 & kCaptureStart) != 0;
  s.accessPage = r1 & kAccessPageMask;
  s.burst = (r1 & kBurstCapture) != 0;
  s.tenBit = (r1 & kTenBitPrecision) != 0;
  s.cameraConnect = (r1 & kCameraConnect) != 0;
  s.writePageMode = (s.registerImage >> 24) & kWritePageModeMask;
  BoardControlState image;
  image.registerImage = s.registerImage;
  panel::takeAveragingMode(image);
  s.averagingIndex = image.averagingIndex;
}

void listAssignments(BoardStatus& s) {
  auto add = [&](std::string_view name, std::string_view value) {
    s.assignments.push_back(std::string(name) + "=" + std::string(value));
  };
  const bool older = s.panelTemplate == panel::kOlderPanel;
  add("format", kFormatWords[s.memoryFormat]);
  add("precision", s.tenBit ? "10" : "8");
  if (s.displaySource != 0) add("display", kDisplayWords[s.displaySource]);
  if (older && s.tenBit) add("aux-image", onOff(s.auxImage));
  if (older) add("position-correction", onOff(s.positionCorrection));
  // The page as the panel's buttons show it.
  const bool upperPages = s.units ? s.units->fullMemory && !s.tenBit : !s.tenBit;
  add("page", std::to_string(s.accessPage & (upperPages ? 3 : 1)));
  add("burst", onOff(s.burst));
  add("camera", onOff(s.cameraConnect));
  if (!s.units || s.units->averaging) {
    const int a = s.averagingIndex;
    add("averaging", a == kAveragingOffIndex ? "off" : a == kIntegrateIndex ? "integrate" : "average");
    if (a >= 1 && a <= 8) add("count", std::to_string(1 << a));
  }
  if (s.writePage) add("write-page", kWritePageWords[s.writePageMode & (s.tenBit ? 6 : 7)]);
}

}  // namespace

BoardStatus readBoardStatus(LibraryState& library, panel::RegisterPort& port,
                            const panel::PanelIdentity& identity) {
  BoardStatus s;
  s.board = identity.boardIndex;
  s.backend = platform::systemBackendName();
  s.revision = library.boardControl.boardRevision;
  s.physicalBase = identity.physicalBase;
  s.ioBase = identity.ioBase;
  for (uint16_t r = 0; r < 4; ++r) s.registers[r] = port.read8(r);
  s.registerImage = panel::readRegisterImage(port);
  decode(s);

  panel::PanelModel model(library, port, identity);
  s.panelTemplate = model.dialogTemplate().id;
  if (s.captureRunning) {
    panel::readSettings(library.boardControl, *library.env.files);
  } else {
    model.openOnBoard();
    BoardStatus::Units units;
    units.averaging = model.state(id::kAveragingOff)->enabled;
    units.extendedCounts = model.state(id::kCountUpDown)->maximum == 7;
    units.fullMemory = library.boardControl.fullMemory;
    s.units = units;
  }
  s.writePage = panel::writePagePresent(port);
  s.gamma = library.boardControl.gamma;
  s.gammaFromFile = library.boardControl.settingsFromFile;
  s.integrationCount = panel::readIntegrationCount(*library.env.files);
  const int a = s.averagingIndex;
  s.averagingCount = 1 << (a >= 1 && a <= 8 ? a : std::clamp(library.boardControl.averagingCountIndex, 1, 8));
  listAssignments(s);
  return s;
}

}  // namespace tessel::control
