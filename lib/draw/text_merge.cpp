// The merge of a text box: each rendered line becomes one line of mask bits, and each mask byte
// drives eight frame-memory pixels, so no mask of the whole text is ever held.
#include "lib/draw/text_merge.h"

#include <array>
#include <cstring>

#include "lib/core/frame_memory.h"

namespace tessel {
namespace {

constexpr uint8_t kBackground = 255;

// Applies `combine(pixel, bit)` to `width` pixels from the mask, eight pixels per mask byte.
template <typename Combine>
void applyMask(uint8_t* pixels, const uint8_t* mask, int32_t width, Combine combine) {
  for (int32_t byteIndex = 0; byteIndex * 8 < width; ++byteIndex) {
    uint8_t bits = mask[byteIndex];
    int32_t first = byteIndex * 8;
    int32_t count = width - first < 8 ? width - first : 8;
    for (int32_t bit = 0; bit < count; ++bit) combine(pixels[first + bit], (bits & (0x80 >> bit)) != 0);
  }
}

}  // namespace

void packMaskLine(const uint8_t* rendered, int32_t width, uint8_t* mask) {
  std::memset(mask, 0, static_cast<size_t>((width + 7) / 8));
  for (int32_t i = 0; i < width; ++i)
    if (rendered[i] != kBackground) mask[i >> 3] |= static_cast<uint8_t>(0x80 >> (i & 7));
}

void mergeTextBox(LibraryState& s, MemoryFormat format, const platform::GreyBitmap& box, int32_t x, int32_t y,
                  uint8_t intensity, TextRule rule) {
  if (!frameBound(s) || box.width <= 0 || box.width > kMaskLinePixels) return;
  std::array<uint8_t, kMaskLineBytes> mask{};
  const uint8_t v = intensity;
  for (int32_t i = 0; i < box.height; ++i) {
    uint8_t* pixels = frameAt(s, static_cast<int32_t>(pixelOffset(format, false, x, y + i)));
    if (rule == TextRule::Box) {
      std::memset(pixels, v, static_cast<size_t>(box.width));
      continue;
    }
    packMaskLine(box.pixels + static_cast<size_t>(i) * box.stride, box.width, mask.data());
    switch (rule) {
      case TextRule::Xor:
        applyMask(pixels, mask.data(), box.width, [v](uint8_t& b, bool m) { b = m ? b ^ v : b; });
        break;
      case TextRule::Or:
        applyMask(pixels, mask.data(), box.width, [v](uint8_t& b, bool m) { b = m ? b | v : b; });
        break;
      default:
        applyMask(pixels, mask.data(), box.width, [v](uint8_t& b, bool m) { b = m ? v : 0; });
        break;
    }
  }
}

}  // namespace tessel
