// The BMP format functions: row lengths without overflow, fields read signed and unsigned at
// their offsets.
#include "lib/image/bmp_file.h"

#include <gtest/gtest.h>

namespace tessel::bmp {
namespace {

TEST(BmpFile, StoredRowLengthRoundsBitsUpToDwords) {
  struct Case {
    int32_t width;
    uint16_t bits;
    uint64_t length;
  } cases[] = {
      {1, 1, 4},
      {32, 1, 4},
      {33, 1, 8},
      {9, 4, 8},
      {3, 8, 4},
      {5, 8, 8},
      {3, 24, 12},
      {854, 24, 2564},
      {0, 8, 0},
      {-5, 8, 0},                        // no columns: empty rows
      {0x40000000, 32, 0x100000000ull},  // beyond 32 bits
      {0x7FFFFFFF, 0xFFFF, (0x7FFFFFFFull * 0xFFFF + 31) / 32 * 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(storedRowLength(c.width, c.bits), c.length) << c.width << "x" << c.bits;
}

TEST(BmpFile, ParsesSignedSizesAndUnsignedCounts) {
  uint8_t file[14] = {'B', 'M'};
  uint8_t info[40] = {};
  file[10] = 0x36, file[12] = 0x01;                                  // offset 0x10036
  info[4] = 0xFB, info[5] = info[6] = info[7] = 0xFF;                // width -5
  info[8] = 0x00, info[9] = 0x00, info[10] = 0x00, info[11] = 0x80;  // height INT32_MIN
  info[14] = 0x18;                                                   // 24 bits
  info[32] = 0x01, info[33] = 0x01;                                  // 257 colours
  const Info parsed = parseHeaders(file, info);
  EXPECT_EQ(parsed.dataOffset, 0x10036u);
  EXPECT_EQ(parsed.width, -5);
  EXPECT_EQ(parsed.height, INT32_MIN);
  EXPECT_EQ(parsed.bitCount, 24);
  EXPECT_EQ(parsed.coloursUsed, 257u);
}

TEST(BmpFile, PaletteAreaDecidesWhetherTheFileCarriesAPalette) {
  for (uint32_t offset : {53u, 54u, 61u, 62u}) {
    EXPECT_EQ(carriesNoPalette(offset), offset >= 54 && offset <= 61) << offset;
  }
}

}  // namespace
}  // namespace tessel::bmp
