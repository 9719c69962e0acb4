// The merge of a text box: each rendered line becomes one line of mask bits, and each mask byte
// drives eight frame-memory pixels, so no mask of the whole text is ever held.
#include "lib/draw/text_merge.h"

#include <array>
#include <cstring>

#include "lib/core/frame_memory.h"

namespace tessel {
namespace {

constexpr uint8_t kBackground = 255;

// Applies `combine(pixel, bit)` to `width` pixels from the mask, eight pixels per mask byte. A
// mask byte of all text or all background pixels (most of them) goes through `whole`.
template <typename Combine, typename Whole>
void applyMask(uint8_t* pixels, const uint8_t* mask, int32_t width, Combine combine, Whole whole) {
  for (int32_t byteIndex = 0; byteIndex * 8 < width; ++byteIndex) {
    const uint8_t bits = mask[byteIndex];
    uint8_t* eight = pixels + byteIndex * 8;
    const int32_t count = width - byteIndex * 8 < 8 ? width - byteIndex * 8 : 8;
    if (count == 8 && (bits == 0 || bits == 0xFF)) {
      whole(eight, bits != 0);
      continue;
    }
    for (int32_t bit = 0; bit < count; ++bit) combine(eight[bit], (bits & (0x80 >> bit)) != 0);
  }
}

}  // namespace

void packMaskLine(const uint8_t* rendered, int32_t width, uint8_t* mask) {
  const int32_t whole = width / 8;
  for (int32_t byteIndex = 0; byteIndex < whole; ++byteIndex) {
    const uint8_t* p = rendered + byteIndex * 8;
    uint8_t bits = 0;
    for (int bit = 0; bit < 8; ++bit) bits = static_cast<uint8_t>(bits << 1 | (p[bit] != kBackground));
    mask[byteIndex] = bits;
  }
  if (width % 8 != 0) {
    uint8_t bits = 0;
    for (int32_t i = whole * 8; i < width; ++i)
      if (rendered[i] != kBackground) bits |= static_cast<uint8_t>(0x80 >> (i & 7));
    mask[whole] = bits;
  }
}

void mergeTextBox(LibraryState& s, MemoryFormat format, const platform::GreyBitmap& box, int32_t x, int32_t y,
                  uint8_t intensity, TextRule rule) {
  if (!frameBound(s) || box.width <= 0 || box.width > kMaskLinePixels) return;
  prepareRectWrite(s, format, x, y, box.width, box.height);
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
        applyMask(
            pixels, mask.data(), box.width, [v](uint8_t& b, bool m) { b = m ? b ^ v : b; },
            [v](uint8_t* eight, bool text) {
              if (text)
                for (int k = 0; k < 8; ++k) eight[k] ^= v;
            });
        break;
      case TextRule::Or:
        applyMask(
            pixels, mask.data(), box.width, [v](uint8_t& b, bool m) { b = m ? b | v : b; },
            [v](uint8_t* eight, bool text) {
              if (text)
                for (int k = 0; k < 8; ++k) eight[k] |= v;
            });
        break;
      default:
        applyMask(
            pixels, mask.data(), box.width, [v](uint8_t& b, bool m) { b = m ? v : 0; },
            [v](uint8_t* eight, bool text) { std::memset(eight, text ? v : 0, 8); });
        break;
    }
  }
}

}  // namespace tessel
