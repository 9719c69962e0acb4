// The converters' pixels, and the SIMD converters against the plain ones at every line length
// and alignment that their steps and tails meet.
#include "lib/liveview/converters.h"

#include <gtest/gtest.h>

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
  for (auto [bytes, plain, simd] : pairs) {
    for (int offset = 0; offset < 4; ++offset) {
      for (int width = 0; width <= 100; ++width) {
        // One pixel beyond the line on each side stays as it was.
        std::vector<uint8_t> a((width + 2) * bytes, 0xEE), b((width + 2) * bytes, 0xEE);
        plain(source.data() + offset, a.data() + bytes, width);
        simd(source.data() + offset, b.data() + bytes, width);
        ASSERT_EQ(a, b) << bytes << " bytes, width " << width << ", offset " << offset;
        ASSERT_EQ(b[bytes - 1], 0xEE);
        ASSERT_EQ(b[(width + 1) * bytes], 0xEE);
      }
    }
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
  }
}

}  // namespace
}  // namespace tessel
