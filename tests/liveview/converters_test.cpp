// The converters' pixels, and the SIMD converters against the plain ones at every line length
// and alignment that their steps and tails meet.
#include "lib/liveview/converters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "lib/liveview/converters_simd.h"

namespace tessel {
namespace {

TEST(Converters, GiveGreyPixelsAndPaletteIndexes) {
  const uint8_t grey[] = {0, 1, 2, 127, 128, 254, 255};
  struct Case {
    Converter converter;
    int bytes;
    std::vector<uint8_t> first, last;  // pixels of source bytes 0 and 255
  } cases[] = {
      {Converter::Indexed8, 1, {10}, {137}},
      {Converter::Rgb24, 3, {0, 0, 0}, {255, 255, 255}},
      {Converter::Rgb32, 4, {0, 0, 0, 0}, {255, 255, 255, 0}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out(sizeof grey * c.bytes);
    lineConverter(c.converter)(grey, out.data(), sizeof grey);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + c.bytes), c.first);
    EXPECT_EQ(std::vector<uint8_t>(out.end() - c.bytes, out.end()), c.last);
  }
  uint8_t index[sizeof grey];
  lineConverter(Converter::Indexed8)(grey, index, sizeof grey);
  EXPECT_EQ(index[3], 10 + 63);
  EXPECT_EQ(index[4], 10 + 64);
}

TEST(Converters, SimdGivesThePlainPixels) {
  if (!simdConvertersAvailable()) GTEST_SKIP() << "the processor has no SSSE3";
  std::mt19937 random(7);
  std::vector<uint8_t> source(200);
  for (auto& b : source) b = static_cast<uint8_t>(random());
  struct Pair {
    int bytes;
    LineConverter plain, simd;
  };
  std::vector<Pair> pairs = {{3, convertRgb24Plain, convertRgb24Simd},
                             {4, convertRgb32Plain, convertRgb32Ssse3},
                             {4, convertRgb32Plain, convertRgb32Simd}};
  if (__builtin_cpu_supports("avx2")) pairs.push_back({4, convertRgb32Plain, convertRgb32Avx2});
  if (streamingConverterAvailable()) pairs.push_back({4, convertRgb32Plain, convertRgb32Stream});
  // Destinations at every place within a 64-byte line, and off the pixel grid.
  std::vector<int> shifts = {1, 2, 3};
  for (int shift = 0; shift < 64; shift += 4) shifts.push_back(shift);
  for (auto [bytes, plain, simd] : pairs) {
    for (int offset = 0; offset < 4; ++offset) {
      for (int shift : shifts) {
        for (int width = 0; width <= 100; ++width) {
          // One pixel beyond the line on each side stays as it was.
          alignas(64) uint8_t a[64 + 102 * 4], b[64 + 102 * 4];
          std::fill(std::begin(a), std::end(a), 0xEE);
          std::fill(std::begin(b), std::end(b), 0xEE);
          plain(source.data() + offset, a + shift + bytes, width);
          simd(source.data() + offset, b + shift + bytes, width);
          finishStreamedRows();
          ASSERT_TRUE(std::equal(std::begin(a), std::end(a), std::begin(b)))
              << bytes << " bytes, width " << width << ", offset " << offset << ", shift " << shift;
          ASSERT_EQ(b[shift + bytes - 1], 0xEE);
          ASSERT_EQ(b[shift + (width + 1) * bytes], 0xEE);
        }
      }
    }
  }
}

TEST(Converters, RowsOfAViewInBandsGiveTheWholeView) {
  std::mt19937 random(9);
  std::vector<uint8_t> frame(64 * 1024);
  for (auto& b : frame) b = static_cast<uint8_t>(random());
  ViewGeometry g;
  g.width = 37;
  g.linesA = 6;
  g.linesB = 5;  // an odd height ends with pass A
  g.readA = 6;
  g.readB = 3;  // pass B's last two lines have no frame memory behind them: blank
  g.sourceA = reinterpret_cast<uintptr_t>(frame.data());
  g.sourceB = g.sourceA + 1024;
  g.sourceStep = 2048;
  const int32_t pitch = 40 * 4;
  for (bool readElsewhere : {false, true}) {
    const Converter converter = chooseConverter(true, 32, readElsewhere);
    std::vector<uint8_t> whole(11 * pitch, 0xEE), banded(11 * pitch, 0xEE);
    convertView(g, converter, whole.data(), pitch);
    for (int32_t top = 0; top < 11; top += 4) convertRows(g, converter, banded.data(), pitch, top, top + 4);
    EXPECT_EQ(whole, banded);
    for (int32_t row = 0; row < 11; ++row) {
      const uintptr_t line = (row % 2 == 0 ? g.sourceA : g.sourceB) + (row / 2) * g.sourceStep;
      const bool blank = row % 2 == 1 && row / 2 >= 3;
      for (int32_t x : {0, 17, 36})
        EXPECT_EQ(whole[row * pitch + 4 * x], blank ? 0 : *reinterpret_cast<const uint8_t*>(line + x))
            << "row " << row << " column " << x;
      EXPECT_EQ(whole[row * pitch + 4 * 37], 0xEE) << "row " << row;
    }
  }
}

// A blank pixel is what a frame byte 0 gives, at every depth, and nothing beyond the line is written.
TEST(Converters, BlankLinesShowFrameByteZero) {
  for (const Converter c : {Converter::Indexed8, Converter::Rgb24, Converter::Rgb32, Converter::Rgb24Simd,
                            Converter::Rgb32Simd, Converter::Rgb32Stream}) {
    if (c != Converter::Indexed8 && c != Converter::Rgb24 && c != Converter::Rgb32 &&
        !simdConvertersAvailable())
      continue;
    const uint8_t zeros[16] = {};
    std::vector<uint8_t> converted(17 * 4, 0xEE), blank(17 * 4, 0xEE);
    lineConverter(c)(zeros, converted.data(), 16);
    blankLine(c, blank.data(), 16);
    EXPECT_EQ(converted, blank) << static_cast<int>(c);
  }
}

TEST(Converters, ChosenByDepthAndSimd) {
  EXPECT_EQ(chooseConverter(false, 8), Converter::Indexed8);
  EXPECT_EQ(chooseConverter(true, 8), Converter::Indexed8);
  EXPECT_EQ(chooseConverter(false, 24), Converter::Rgb24);
  EXPECT_EQ(chooseConverter(false, 32), Converter::Rgb32);
  if (simdConvertersAvailable()) {
    EXPECT_EQ(chooseConverter(true, 24), Converter::Rgb24Simd);
    EXPECT_EQ(chooseConverter(true, 32), Converter::Rgb32Simd);
    EXPECT_EQ(chooseConverter(true, 24, true), Converter::Rgb24Simd);
    EXPECT_EQ(chooseConverter(true, 8, true), Converter::Indexed8);
  }
  EXPECT_EQ(chooseConverter(false, 32, true), Converter::Rgb32) << "no SIMD, no streaming";
  if (streamingConverterAvailable()) {
    EXPECT_EQ(chooseConverter(true, 32, true), Converter::Rgb32Stream);
  }
}

}  // namespace
}  // namespace tessel
