// BMP files for the tests.
#include "tests/image/bmp_builder.h"

namespace tessel::test {
namespace {

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

std::vector<uint8_t> makeBmp(const BmpLayout& layout) {
  const uint64_t rowLength =
      layout.width > 0 ? (static_cast<uint64_t>(layout.width) * layout.bits + 31) / 32 * 4 : 0;
  const uint32_t offset = layout.dataOffset.value_or(54 + static_cast<uint32_t>(layout.palette.size()));
  std::vector<uint8_t> file(54);
  file.reserve(54 + layout.palette.size());
  file[0] = 'B';
  file[1] = 'M';
  put32(file, 10, offset);
  put32(file, 14, 40);
  put32(file, 18, static_cast<uint32_t>(layout.width));
  put32(file, 22, static_cast<uint32_t>(layout.height));
  file[26] = 1;
  file[28] = static_cast<uint8_t>(layout.bits);
  file[29] = static_cast<uint8_t>(layout.bits >> 8);
  put32(file, 46, layout.coloursUsed.value_or(static_cast<uint32_t>(layout.palette.size() / 4)));
  file.insert(file.end(), layout.palette.begin(), layout.palette.end());
  file.resize(std::max<size_t>(file.size(), offset));
  const size_t rowsStart = offset;
  const int32_t rows = layout.height > 0 ? layout.height : 0;
  file.resize(rowsStart + rowLength * rows);
  put32(file, 2, static_cast<uint32_t>(file.size()));
  for (int32_t stored = 0; stored < rows; ++stored) {
    uint8_t* row = file.data() + rowsStart + stored * rowLength;
    const int32_t top = layout.height - 1 - stored;
    for (int32_t c = 0; c < layout.width; ++c) {
      const uint32_t v = layout.pixel(c, top);
      if (layout.bits < 8) {
        for (uint32_t b = 0; b < layout.bits; ++b) {
          const uint64_t bit = static_cast<uint64_t>(c) * layout.bits + b;  // from the row's top bit
          if ((v >> (layout.bits - 1 - b)) & 1) row[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
        }
      } else if (layout.bits == 24) {
        row[3 * c] = static_cast<uint8_t>(v);
        row[3 * c + 1] = static_cast<uint8_t>(v >> 8);
        row[3 * c + 2] = static_cast<uint8_t>(v >> 16);
      } else {
        for (uint32_t b = 0; b < layout.bits / 8u; ++b)
          row[c * (layout.bits / 8) + b] = static_cast<uint8_t>(v >> (8 * b));
      }
    }
  }
  return file;
}

std::vector<uint8_t> paletteWithGreens(const std::vector<uint8_t>& greens) {
  std::vector<uint8_t> entries;
  for (uint8_t g : greens)
    entries.insert(entries.end(), {static_cast<uint8_t>(g ^ 0x5A), g, static_cast<uint8_t>(g ^ 0xA5), 0});
  return entries;
}

}  // namespace tessel::test
