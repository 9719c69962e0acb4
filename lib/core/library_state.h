// The library's process-wide state, all in one place: the access frame, the last error, the PCI
// configuration cache, the working buffers, and the platform it reaches the board through.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/display.h"
#include "platform/driver.h"
#include "platform/driver_client.h"
#include "platform/file.h"
#include "platform/ports.h"

namespace tessel {

// What the library reaches the operating system through; tests put in their own.
struct Environment {
  platform::DriverOpener* drivers;
  platform::PortSpace* ports;
  platform::FileSystem* files;
  platform::DisplayOpener* displays = nullptr;  // null: the window system's, loaded when needed
};

// The board the library works on: frame-memory base, I/O base of register 0, driver handle.
struct AccessFrame {
  uintptr_t memoryBase = 0;
  uint16_t ioBase = 0;
  intptr_t driverHandle = 0;
};

// The configuration address of the board found by the last successful PCI scan, and the board
// index it was found for. The initial address counts as empty.
struct PciConfigCache {
  uint32_t address = 0x80000001;
  int32_t boardIndex = 0;
};

// The control panel's board-control state: one set for every panel the process opens, kept from
// one panel to the next. The settings file stores the first four items.
struct BoardControlState {
  uint32_t registerImage = 0;    // last known registers 0-3, byte n = register n
  int averagingIndex = 0;        // 0 off, 1-8 averaging 2^index frames, 9 integrating
  int averagingCountIndex = 1;   // 1-8: the count the average mode resumes
  int32_t integrationCount = 2;  // frames an integrating capture accumulates
  double gamma = 2.2;            // the gamma table uses the exponent 1 / gamma; kept in 0.01-9.99
  // The settings file's gamma as it was read, before it was brought into the panel's range; the
  // file is written with it until the panel sets a gamma of its own.
  std::optional<double> gammaAsRead;
  int lutMode = 0;                // table last loaded: 0 identity, 1 gamma, 2 inverted
  int boardRevision = 0;          // revision of the board of the open panel
  bool fullMemory = false;        // result of the page probe
  int32_t boardIndex = 0;         // board index of the open panel
  bool settingsFromFile = false;  // the settings file was there when last read
};

struct TextState;      // text drawing's font and rasteriser (lib/draw/text_state.h)
struct LiveViewState;  // the live view's display, geometry and palette (lib/liveview/live_view.h)

inline constexpr size_t kLineBufferSize = 2560;

struct LibraryState {
  LibraryState(Environment environment, bool isNt) : env(environment), platformIsNt(isNt) {}

  Environment env;
  bool platformIsNt;  // true: every port access is a driver request; false: direct ports
  AccessFrame frame;
  // The start of the 2 MB window that frmOpen mapped, while the memory base lies in it; 0 when the
  // program bound the board itself and only the access page tells where its base lies.
  uintptr_t mappedWindow = 0;
  // True after frmClose released the window that frmOpen mapped: the memory base keeps its value
  // but names no memory until the next binding.
  bool windowReleased = false;
  int32_t lastError = 0;  // a LibError; successful operations never clear it
  PciConfigCache pciCache;
  // The line buffer every raw and BMP transfer passes its lines through; made, zeroed, on first
  // use, like the text and live view state below. Kept off the state's own storage: in the
  // library's static data it would push the statics that every program touches onto a page beyond
  // the one the loader zeroes anyway, which costs each program two page faults at start.
  std::array<uint8_t, kLineBufferSize>& lineBuffer() {
    if (!lineBufferStore) lineBufferStore = std::make_shared<std::array<uint8_t, kLineBufferSize>>();
    return *lineBufferStore;
  }
  std::shared_ptr<std::array<uint8_t, kLineBufferSize>> lineBufferStore;
  // The font record of text drawing, in the 60-byte layout of the font record.
  std::array<uint8_t, 60> fontRecord{};
  // Text drawing's rasteriser and the font made from the record last drawn with; made on first use.
  std::shared_ptr<TextState> text;
  // The order the next binarisation visits its lines in: each call goes the other way from the one
  // before (lib/draw/binarize.h, LineOrder); the output is the same either way.
  bool binarizeBackward = false;
  // The last kernel record of the filter.
  std::array<int16_t, 12> filterKernel{};
  BoardControlState boardControl;
  // The one live view of the process; made on first use.
  std::shared_ptr<LiveViewState> liveView;

  void fail(int32_t code) { lastError = code; }
};

// The driver the library is bound to, as a typed client: every driver request of the library goes
// through it. Without a driver every request fails.
inline platform::DriverClient boundDriver(const LibraryState& s) {
  return platform::DriverClient(platform::fromHandle(s.frame.driverHandle));
}

// The state of this process, on the system's platform; the path is chosen at the first call.
LibraryState& libraryState();

}  // namespace tessel
