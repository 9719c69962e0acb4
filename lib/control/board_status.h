// The board's state as `tesselctl status` shows it: decoded from the registers as they read,
// with the units the panel probes for and what the board cannot tell (the look-up table).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/core/library_state.h"
#include "lib/panel/panel_model.h"
#include "lib/panel/register_port.h"

namespace tessel::control {

struct BoardStatus {
  int32_t board = 0;
  std::string backend;  // what serves the board: "pci" (a real board) or "sim" (the simulated board)
  int revision = 0;
  int panelTemplate = 0;  // 101 or 102
  std::optional<uint32_t> physicalBase;
  uint16_t ioBase = 0;
  std::array<uint8_t, 4> registers{};  // registers 0-3 as read
  uint32_t registerImage = 0;          // under the image mask, as the panel shows it

  int memoryFormat = 0;  // field 0-3
  bool tenBit = false;
  int displaySource = 0;  // field 0-3
  bool auxImage = false;
  bool positionCorrection = false;
  int accessPage = 0;
  bool burst = false;
  bool cameraConnect = false;
  bool captureRunning = false;
  int averagingIndex = 0;  // 0 off, 1-8 average of 2^index, 9 integrate
  int averagingCount = 2;  // the count averaging=average uses: the current one, else the panel's
  double gamma = 0;        // the gamma the panel would use: the settings file's, else the default
  bool gammaFromFile = false;
  int writePageMode = 0;

  // The fitted units; none when they were not probed (the probes are left out while a capture
  // runs, since the page probe would send it to another page).
  struct Units {
    bool averaging = false;
    bool extendedCounts = false;
    bool fullMemory = false;
  };
  std::optional<Units> units;
  bool writePage = false;        // read, never probed
  int32_t integrationCount = 0;  // frames an integrating capture takes (the settings file's)

  // The assignments that give a board of the same kind this state, in an order set accepts.
  std::vector<std::string> assignments;
};

// Reads the status of the board bound in `library` through `port` (the library's, or one in front
// of it). Without a running capture it opens the panel model on the board (the probes write
// registers 1 and 2 and put them back; register 0 is not written).
BoardStatus readBoardStatus(LibraryState& library, panel::RegisterPort& port,
                            const panel::PanelIdentity& identity);

}  // namespace tessel::control
