// The in-memory display: locking hands out the desktop's own bytes, the palette is an array.
#include "platform/memory_display.h"

#include <algorithm>
#include <cstring>

namespace tessel::platform {

MemoryScreen::MemoryScreen(int32_t width, int32_t height, int32_t bitsPerPixel) {
  description.complete = true;
  description.rgb = true;
  description.paletteIndexed = bitsPerPixel == 8;
  description.bitsPerPixel = bitsPerPixel;
  description.width = width;
  description.height = height;
  // Lines are padded to 64 bytes, as display memory often is, so that pitch and width differ.
  description.pitch = (width * bitsPerPixel / 8 + 63) / 64 * 64;
  memory.assign(static_cast<size_t>(description.pitch) * height + 2 * kGuardBytes, kGuardByte);
  windows[0] = ScreenRect{0, 0, width, height};
  // A palette no live view would make, so that a test sees what changed it.
  for (int i = 0; i < 256; ++i)
    screenPalette[i] = PaletteColour{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 7};
}

void MemoryScreen::clear(uint8_t fill) { std::memset(pixels(), fill, size()); }

bool MemoryScreen::guardsIntact() const {
  auto isGuard = [](uint8_t b) { return b == kGuardByte; };
  return std::all_of(memory.begin(), memory.begin() + kGuardBytes, isGuard) &&
         std::all_of(memory.end() - kGuardBytes, memory.end(), isGuard);
}

const uint8_t* MemoryScreen::at(int32_t x, int32_t y) const {
  return memory.data() + kGuardBytes + static_cast<size_t>(y) * description.pitch +
         static_cast<size_t>(x) * (description.bitsPerPixel / 8);
}

uint32_t MemoryScreen::pixel(int32_t x, int32_t y) const {
  uint32_t value = 0;
  std::memcpy(&value, at(x, y), description.bitsPerPixel / 8);
  return value;
}

class MemoryDisplay final : public Display {
 public:
  explicit MemoryDisplay(std::shared_ptr<MemoryScreen> screen) : s_(std::move(screen)) {}

  bool describe(SurfaceDescription& out) override {
    if (s_->describeFails) return false;
    out = s_->description;
    return true;
  }

  bool clientArea(uintptr_t window, ScreenRect& out) override {
    auto found = s_->windows.find(window);
    if (found == s_->windows.end()) return false;
    out = found->second;
    return true;
  }

  ScreenRect desktop() override { return s_->windows[0]; }

  int32_t lock(uintptr_t window, const ScreenRect& rect, uint8_t** first, int32_t* pitch) override {
    if (s_->lockCode != 0) return s_->lockCode;
    ++s_->locks;
    s_->lockedWindow = window;
    s_->lockedRect = rect;
    s_->sent.clear();
    *first = s_->pixels() + static_cast<size_t>(rect.top) * s_->description.pitch +
             static_cast<size_t>(rect.left) * (s_->description.bitsPerPixel / 8);
    *pitch = s_->description.pitch;
    return 0;
  }

  void send(int32_t top, int32_t bottom) override {
    MemoryScreen::SentBand band{top, bottom, {}};
    const size_t rowBytes =
        static_cast<size_t>(s_->lockedRect.right - s_->lockedRect.left) * (s_->description.bitsPerPixel / 8);
    for (int32_t row = top; row < bottom; ++row) {
      const uint8_t* from = s_->at(s_->lockedRect.left, s_->lockedRect.top + row);
      band.bytes.insert(band.bytes.end(), from, from + rowBytes);
    }
    s_->sent.push_back(std::move(band));
  }

  int32_t unlock() override { return s_->unlockCode; }
  bool keepsPicture() const override { return s_->keepsPicture; }

  void createPalette(std::span<const PaletteColour> colours, int32_t firstIndex) override {
    s_->formerPalette_ = s_->screenPalette;
    s_->screenPalette.fill(PaletteColour{});
    s_->livePalette.assign(colours.begin(), colours.end());
    s_->liveFirstIndex = firstIndex;
    ++s_->palettesCreated;
  }

  void selectPalette(uintptr_t window) override {
    if (window == 0) {
      s_->screenPalette = s_->formerPalette_;
      return;
    }
    for (size_t k = 0; k < s_->livePalette.size() && s_->liveFirstIndex + k < 256; ++k)
      s_->screenPalette[s_->liveFirstIndex + k] = s_->livePalette[k];
    s_->paletteWindow = window;
  }

  void deletePalette() override { s_->livePalette.clear(); }

 private:
  std::shared_ptr<MemoryScreen> s_;
};

std::unique_ptr<Display> MemoryDisplays::open(int32_t* code) {
  *code = screen_->openCode;
  if (screen_->openCode != 0) return nullptr;
  return std::make_unique<MemoryDisplay>(screen_);
}

}  // namespace tessel::platform
