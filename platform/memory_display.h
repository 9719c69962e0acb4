// An in-memory display for the tests of the live view: a desktop of pixels with guard bytes on
// both sides, windows placed on it, the screen's palette, and faults to inject.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <vector>

#include "platform/display.h"

namespace tessel::platform {

struct MemoryScreen {
  MemoryScreen(int32_t width, int32_t height, int32_t bitsPerPixel);

  static constexpr size_t kGuardBytes = 4096;
  static constexpr uint8_t kGuardByte = 0xA5;

  // The display's description and its answers; tests change them to inject faults.
  SurfaceDescription description;
  int32_t openCode = 0;  // nonzero: opening fails with it
  bool describeFails = false;
  int32_t lockCode = 0;
  int32_t unlockCode = 0;
  // The locked picture claims to hold what the show before wrote (as a display with a picture of
  // its own would); tests then see which rows a show writes again.
  bool keepsPicture = false;
  std::map<uintptr_t, ScreenRect> windows;  // client areas on the desktop; 0 is the desktop

  // The desktop's pixels between two guards, filled with `fill` by clear().
  std::vector<uint8_t> memory;
  uint8_t* pixels() { return memory.data() + kGuardBytes; }
  size_t size() const { return memory.size() - 2 * kGuardBytes; }
  void clear(uint8_t fill);
  bool guardsIntact() const;
  // The byte at column x (in pixels) of line y, and the pixel there as an integer.
  const uint8_t* at(int32_t x, int32_t y) const;
  uint32_t pixel(int32_t x, int32_t y) const;

  // The screen's palette: what each index shows now, and the history of the live palette.
  std::array<PaletteColour, 256> screenPalette{};
  std::vector<PaletteColour> livePalette;  // empty when there is none
  int32_t liveFirstIndex = 0;
  int32_t palettesCreated = 0;
  uintptr_t paletteWindow = 0;  // the window the live palette was last selected for
  int32_t locks = 0;
  uintptr_t lockedWindow = 0;
  ScreenRect lockedRect;
  // The bands handed on before unlock since the last lock: their rows of the locked rectangle and
  // the bytes those rows held when they were sent.
  struct SentBand {
    int32_t top = 0;
    int32_t bottom = 0;
    std::vector<uint8_t> bytes;
  };
  std::vector<SentBand> sent;

 private:
  std::array<PaletteColour, 256> formerPalette_{};
  friend class MemoryDisplay;
};

// Opens displays on one shared screen.
class MemoryDisplays final : public DisplayOpener {
 public:
  explicit MemoryDisplays(std::shared_ptr<MemoryScreen> screen) : screen_(std::move(screen)) {}
  std::unique_ptr<Display> open(int32_t* code) override;

 private:
  std::shared_ptr<MemoryScreen> screen_;
};

}  // namespace tessel::platform
