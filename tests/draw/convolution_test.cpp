// The whole-frame filter: its integer rule at the edge cases, and every path against a plain
// out-of-place model on random frames and extreme kernels.
#include "lib/draw/convolution.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "tests/draw/draw_rig.h"

namespace tessel::test {
namespace {

// A line takes 1024 bytes but holds 640 pixels. Across 512 lines a picture is 0x80000 bytes, the
// page size used below.
constexpr int32_t kPitch = 1024;
constexpr size_t kPictureBytes = 512 * kPitch;

using Record = std::array<int16_t, 12>;

// Nine weights by rows into a record; each row's fourth word is noise the filter must ignore.
Record record(std::array<int16_t, 9> w) {
  // The weight for row i and column j sits at index 4*i+j. Indices 3, 7 and 11 carry filler
  // values.
  return {w[0], w[1], w[2], 0x7777, w[3], w[4], w[5], -0x7777, w[6], w[7], w[8], 0x1234};
}
// A centre weight of 256 is the identity, since the sum is divided by 256.
Record centre(int16_t weight) { return record({0, 0, 0, 0, weight, 0, 0, 0, 0}); }

// The rule, out of place: every neighbour read from an untouched copy.
std::vector<uint8_t> model(const std::vector<uint8_t>& picture, const Record& r) {
  // The output starts as a copy, so bytes 640 to 1023 of each line keep their values.
  std::vector<uint8_t> out = picture;
  auto at = [&](int32_t x, int32_t y) -> int64_t {
    // Coordinates are clamped, so taps beyond an edge repeat the nearest edge pixel.
    return picture[std::clamp(y, 0, 511) * kPitch + std::clamp(x, 0, 639)];
  };
  for (int32_t y = 0; y < 512; ++y) {
    for (int32_t x = 0; x < 640; ++x) {
      int64_t sum = 0;
      for (int i = 0; i < 3; ++i) {
        // Weight r[4*i+j] multiplies the pixel at (x+j-1, y+i-1), so the first weight reads the
        // up-left neighbour.
        for (int j = 0; j < 3; ++j) sum += r[4 * i + j] * at(x + j - 1, y + i - 1);
      }
      // The sum must fit 32 bits for the rule to be what it says; floor division by 256.
      EXPECT_EQ(sum, int64_t(int32_t(sum)));
      // Division rounds toward minus infinity: a sum of -1 gives -1 and is then clamped to 0, and
      // a sum of 511 gives 1.
      int64_t shifted = sum >= 0 ? sum / 256 : -((-sum + 255) / 256);
      out[y * kPitch + x] = static_cast<uint8_t>(std::clamp<int64_t>(shifted, 0, 255));
    }
  }
  return out;
}

std::vector<uint8_t> noise(uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> picture(kPictureBytes);
  for (auto& b : picture) b = static_cast<uint8_t>(random());
  return picture;
}

std::vector<uint8_t> uniform(uint8_t value) { return std::vector<uint8_t>(kPictureBytes, value); }

// The picture is taken by value so the caller's copy can still feed the model.
std::vector<uint8_t> filtered(std::vector<uint8_t> picture, const Record& r, FilterPath path) {
  filterPicture(picture.data(), weightsOf(r.data()), path);
  return picture;
}

const char* nameOf(FilterPath path) {
  switch (path) {
    case FilterPath::Reference:
      return "Reference";
    case FilterPath::Sse2:
      return "Sse2";
    case FilterPath::Avx2:
      return "Avx2";
    case FilterPath::Avx512:
      return "Avx512";
  }
  return "?";
}

class FilterPathTest : public testing::TestWithParam<FilterPath> {
 protected:
  void SetUp() override {
    if (!filterPathAvailable(GetParam())) GTEST_SKIP() << "processor lacks " << nameOf(GetParam());
  }
};

TEST_P(FilterPathTest, EdgeCasesOfTheRule) {
  struct Case {
    const char* name;
    Record kernel;
    std::vector<uint8_t> picture;
  };
  // Worked values: the box blur of 200 is 9*28*200 = 50400, and 50400/256 is 196.875, which floors
  // to 196. The doubled centre gives 400, which clamps to 255. The negated centre gives minus the
  // pixel, which clamps to 0.
  const Case cases[] = {
      {"identity", centre(256), noise(1)},
      {"box blur of 200", record({28, 28, 28, 28, 28, 28, 28, 28, 28}), uniform(200)},
      {"negated centre", centre(-256), noise(2)},
      {"doubled centre clamps", centre(512), uniform(200)},
      {"top-left tap replicates the corner", record({256, 0, 0, 0, 0, 0, 0, 0, 0}), noise(3)},
      {"bottom-right tap", record({0, 0, 0, 0, 0, 0, 0, 0, 256}), noise(4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = filtered(c.picture, c.kernel, GetParam());
    EXPECT_TRUE(result == model(c.picture, c.kernel));
  }
  // The same cases, spelled out where the values are plain.
  EXPECT_EQ(filtered(uniform(200), record({28, 28, 28, 28, 28, 28, 28, 28, 28}), GetParam())[5 * kPitch + 7],
            196);
  EXPECT_EQ(filtered(uniform(200), centre(512), GetParam())[0], 255);
  EXPECT_EQ(filtered(noise(2), centre(-256), GetParam())[300 * kPitch + 300], 0);
  const auto picture = noise(3);
  // Each output pixel takes its up-left neighbour. Row 0 and column 0 therefore repeat picture[0],
  // and (2,2) takes (1,1).
  const auto shifted = filtered(picture, record({256, 0, 0, 0, 0, 0, 0, 0, 0}), GetParam());
  EXPECT_EQ(shifted[0], picture[0]);
  EXPECT_EQ(shifted[1], picture[0]);
  EXPECT_EQ(shifted[kPitch], picture[0]);
  EXPECT_EQ(shifted[kPitch + 1], picture[0]);
  EXPECT_EQ(shifted[2 * kPitch + 2], picture[kPitch + 1]);
  // Bytes 640..1023 of each line belong to no pixel and stay as they were.
  EXPECT_TRUE(std::equal(picture.begin() + 640, picture.begin() + 1024, shifted.begin() + 640));
}

TEST_P(FilterPathTest, RandomFramesAndExtremeKernels) {
  // The reference path and the vector paths draw different random kernels.
  std::mt19937 random(GetParam() == FilterPath::Reference ? 10 : 11);
  std::uniform_int_distribution<int> weight(-32768, 32767);
  // The extreme kernels stay within 32 bits: nine taps of 32767 on 255 sum to 75,200,265. The
  // model's per-pixel check therefore holds.
  std::vector<Record> kernels = {
      record({32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767}),
      record({-32768, -32768, -32768, -32768, -32768, -32768, -32768, -32768, -32768}),
      record({32767, -32768, 32767, -32768, 32767, -32768, 32767, -32768, 32767}),
      record({-32767, 0, 32767, -32767, 0, 32767, -32767, 0, 32767}),
      record({1, 2, 1, 2, 4, 2, 1, 2, 1}),
      record({-256, -256, -256, -256, 2304, -256, -256, -256, -256}),
  };
  // Random records also fill the filler slots, which the model skips.
  for (int i = 0; i < 4; ++i) {
    Record r{};
    for (auto& w : r) w = static_cast<int16_t>(weight(random));
    kernels.push_back(r);
  }
  for (size_t k = 0; k < kernels.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "kernel " << k);
    const auto picture = noise(100 + static_cast<uint32_t>(k));
    EXPECT_TRUE(filtered(picture, kernels[k], GetParam()) == model(picture, kernels[k]));
  }
}

// Vector paths are also compared directly with the reference path, not only with the model.
TEST_P(FilterPathTest, MatchesTheReference) {
  for (uint32_t seed : {20u, 21u}) {
    const auto picture = noise(seed);
    const Record r = record({-70, 300, 40, 25, -1000, 900, 3, -77, 100});
    EXPECT_TRUE(filtered(picture, r, GetParam()) == filtered(picture, r, FilterPath::Reference));
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, FilterPathTest,
                         testing::Values(FilterPath::Reference, FilterPath::Sse2, FilterPath::Avx2,
                                         FilterPath::Avx512),
                         [](const auto& info) { return nameOf(info.param); });

TEST(FilterFrame, FiltersTheMemoryBaseAsOnePictureInAnyFormat) {
  DrawRig rig(true);
  rig.setFormat(MemoryFormat::SeparateFrame);
  rig.setTenBit(true);  // the filter treats every byte as an 8-bit pixel regardless
  const auto before = rig.fillWindow(30);
  const Record r = record({10, 20, 30, 40, 50, 60, 70, 80, 90});
  // filterFrame returns 1 and keeps the kernel record in the library state.
  EXPECT_EQ(filterFrame(rig.state(), r.data()), 1);
  EXPECT_TRUE(rig.state().filterKernel == r);

  // Lines 255 and 256 (the two field areas) are neighbours like any other.
  const std::vector<uint8_t> picture(before.begin(), before.begin() + kPictureBytes);
  const auto window = rig.snapshot();
  EXPECT_TRUE(std::equal(window.begin(), window.begin() + kPictureBytes, model(picture, r).begin()));
  EXPECT_TRUE(std::equal(window.begin() + kPictureBytes, window.end(), before.begin() + kPictureBytes));
  // The picture was announced to the driver as one bulk write.
  EXPECT_EQ(rig.library.unannouncedChanges(before, rig.window()), 0u);
}

// Moving the base to page 1 moves the filtered picture there and leaves page 0 unchanged. The
// negated centre then zeroes every pixel, while bytes past column 639 are kept.
TEST(FilterFrame, WorksFromTheMemoryBaseAndKeepsTheKernelWithoutFrameMemory) {
  DrawRig rig(false);
  const auto before = rig.fillWindow(31);
  rig.state().frame.memoryBase += 0x80000;  // a program that placed the base at page 1
  const Record r = centre(-256);
  EXPECT_EQ(filterFrame(rig.state(), r.data()), 1);
  const auto window = rig.snapshot();
  EXPECT_TRUE(std::equal(window.begin(), window.begin() + 0x80000, before.begin()));
  EXPECT_EQ(window[0x80000], 0);
  EXPECT_EQ(window[0x80000 + 511 * kPitch + 639], 0);
  EXPECT_EQ(window[0x80000 + 640], before[0x80000 + 640]);
  EXPECT_TRUE(rig.library.announcedWrites().empty()) << "only the driver path announces";

  // With no memory base, filterFrame still returns 1 and records the new kernel.
  rig.state().frame.memoryBase = 0;
  const Record other = centre(256);
  EXPECT_EQ(filterFrame(rig.state(), other.data()), 1);
  EXPECT_TRUE(rig.state().filterKernel == other);
}

}  // namespace
}  // namespace tessel::test
