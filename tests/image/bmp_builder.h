// Builds BMP files for the tests, field by field, independently of the library's own code.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tessel::test {

struct BmpLayout {
  BmpLayout(int32_t w, int32_t h, uint16_t b) : width(w), height(h), bits(b) {}
  int32_t width = 0;
  int32_t height = 0;  // positive: bottom-up rows
  uint16_t bits = 8;
  std::vector<uint8_t> palette;         // 4-byte entries (blue, green, red, 0)
  std::optional<uint32_t> dataOffset;   // default: right after the palette
  std::optional<uint32_t> coloursUsed;  // default: the palette's entries
  // The pixel at (column, row from the top): a palette index, or 0xRRGGBB for 24 bits. Other
  // counts store the value's low bytes.
  std::function<uint32_t(int32_t, int32_t)> pixel = [](int32_t, int32_t) { return 0u; };
};

std::vector<uint8_t> makeBmp(const BmpLayout& layout);

// 4-byte palette entries whose green bytes are given (blue and red differ from them).
std::vector<uint8_t> paletteWithGreens(const std::vector<uint8_t>& greens);

}  // namespace tessel::test
