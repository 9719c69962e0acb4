// Binarisation: lane thresholds, byte and packed output, steps, and every path against a plain
// model; the export's page arithmetic on the simulated board.
#include "lib/draw/binarize.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/draw/draw_rig.h"

namespace tessel::test {
namespace {

constexpr int32_t kPitch = 1024;
constexpr uint8_t kGuard = 0x5C;

std::vector<uint8_t> noise(uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> source(512 * kPitch);
  for (auto& b : source) b = static_cast<uint8_t>(random());
  return source;
}

// The output written out from the definition, into a buffer of `size` guard bytes.
std::vector<uint8_t> model(const std::vector<uint8_t>& source, int32_t threshold, int32_t step, size_t size) {
  const auto lanes = laneThresholds(threshold);
  std::vector<uint8_t> out(size, kGuard);
  size_t line = 0;
  for (int32_t y = 0; y < 500; ++y) {
    for (int32_t x = 0; x < 640; ++x) {
      const bool above = source[y * kPitch + x] > lanes[x % 8];
      if (step == -1) {
        uint8_t& byte = out[y * 80 + x / 8];
        if (x % 8 == 0) byte = 0;
        byte |= static_cast<uint8_t>(above << (x % 8));
      } else {
        out[line + x] = above ? 0xFF : 0x00;
      }
    }
    line += 640 + step;
  }
  return out;
}

std::vector<uint8_t> run(const std::vector<uint8_t>& source, int32_t threshold, int32_t step, size_t size,
                         BinarizePath path, LineOrder order = LineOrder::Forward) {
  std::vector<uint8_t> out(size, kGuard);
  binarizeLines(source.data(), out.data(), step, threshold, path, kBinarizeLines, order);
  return out;
}

constexpr LineOrder kOrders[] = {LineOrder::Forward, LineOrder::Backward};

TEST(LaneThresholds, SpreadTheArgumentsBytes) {
  using Lanes = std::array<uint8_t, 8>;
  struct Case {
    int32_t threshold;
    Lanes lanes;
  };
  const Case cases[] = {
      {100, {100, 100, 100, 100, 100, 100, 100, 100}},
      {0, {0, 0, 0, 0, 0, 0, 0, 0}},
      {255, {255, 255, 255, 255, 255, 255, 255, 255}},
      {256, {0, 1, 1, 1, 1, 1, 1, 1}},
      {0x0102, {2, 3, 3, 3, 3, 3, 3, 3}},
      {0x00800001, {1, 1, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81}},
      {0x10000000, {0, 0, 0, 0x10, 0x10, 0x10, 0x10, 0x10}},
      {-1, {255, 255, 255, 255, 255, 255, 255, 255}},
      {-256, {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) EXPECT_EQ(laneThresholds(c.threshold), c.lanes) << c.threshold;
}

const char* nameOf(BinarizePath path) {
  switch (path) {
    case BinarizePath::Reference:
      return "Reference";
    case BinarizePath::Sse2:
      return "Sse2";
    case BinarizePath::Avx2:
      return "Avx2";
    case BinarizePath::Avx512:
      return "Avx512";
  }
  return "?";
}

class BinarizePathTest : public testing::TestWithParam<BinarizePath> {
 protected:
  void SetUp() override {
    if (!binarizePathAvailable(GetParam())) GTEST_SKIP() << "processor lacks " << nameOf(GetParam());
  }
};

TEST_P(BinarizePathTest, MatchesTheDefinition) {
  const auto source = noise(1);
  struct Case {
    int32_t threshold, step;
  };
  const Case cases[] = {
      {100, 0}, {0, 0},      {255, 0},         {127, 24},  {128, -1}, {0, -1},          {100, -100},
      {-1, 3},  {0x0102, 0}, {0x12345678, -1}, {256, 640}, {200, -2}, {0x00800001, -1}, {-0x7FFFFFFF, 0},
  };
  for (const Case& c : cases) {
    for (const LineOrder order : kOrders) {
      SCOPED_TRACE(testing::Message()
                   << "threshold " << c.threshold << " step " << c.step << " order " << int(order));
      const size_t size = 500 * 1280 + 64;
      EXPECT_TRUE(run(source, c.threshold, c.step, size, GetParam(), order) ==
                  model(source, c.threshold, c.step, size));
    }
  }
}

// Output that overlaps the source: lines written over pixels that later lines read (but not over
// unread pixels of their own line, where the paths' widths would tell). Whatever order is asked
// for, the result is that of visiting the lines forward.
TEST_P(BinarizePathTest, OutputOverTheSourceIsWrittenAsIfForward) {
  struct Case {
    ptrdiff_t offset;  // of the output from the source
    int32_t step;
  };
  // Over the next line; packed lines from the gap after line 10 back into line 10 and earlier;
  // 8 bytes before the source, creeping over the lines ahead.
  const Case cases[] = {{kPitch, kPitch - 640}, {10 * (kPitch - 80) + 640, -1}, {-8, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.offset << " step " << c.step);
    const size_t margin = 8;  // the source starts this far into the buffer
    std::vector<uint8_t> expected = noise(3);
    std::vector<uint8_t> actual = expected;
    binarizeLines(expected.data() + margin, expected.data() + margin + c.offset, c.step, 100,
                  BinarizePath::Reference);
    binarizeLines(actual.data() + margin, actual.data() + margin + c.offset, c.step, 100, GetParam(),
                  kBinarizeLines, LineOrder::Backward);
    EXPECT_TRUE(actual == expected);
  }
}

TEST_P(BinarizePathTest, EdgeCases) {
  std::vector<uint8_t> source(512 * kPitch, 0);
  source[0] = 1;
  source[8] = 100;
  source[9] = 101;
  source[10] = 200;  // above 100 only when compared unsigned
  source[499 * kPitch + 639] = 255;
  source[500 * kPitch] = 255;  // line 500 is not read

  for (const LineOrder order : kOrders) {
    SCOPED_TRACE(testing::Message() << "order " << int(order));
    const auto packed = run(source, 0, -1, 40001, GetParam(), order);
    EXPECT_EQ(packed[0], 0x01);  // the leftmost pixel is bit 0
    EXPECT_EQ(packed[39999], 0x80);
    EXPECT_EQ(packed[40000], kGuard);

    const auto bytes = run(source, 100, 0, 320001, GetParam(), order);
    EXPECT_EQ(bytes[8], 0x00);  // equal to the threshold
    EXPECT_EQ(bytes[9], 0xFF);
    EXPECT_EQ(bytes[10], 0xFF);
    EXPECT_EQ(bytes[319999], 0xFF);  // step 0: 500 x 640 contiguous bytes
    EXPECT_EQ(bytes[320000], kGuard);

    const auto stepped = run(source, 100, 10, 500 * 650, GetParam(), order);
    EXPECT_EQ(stepped[640], kGuard);  // the step is skipped, not written
    EXPECT_EQ(stepped[499 * 650 + 639], 0xFF);
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, BinarizePathTest,
                         testing::Values(BinarizePath::Reference, BinarizePath::Sse2, BinarizePath::Avx2,
                                         BinarizePath::Avx512),
                         [](const auto& info) { return nameOf(info.param); });

TEST(BinarizePage, ReadsThePageFromTheMemoryBaseAndReturnsItsOffset) {
  DrawRig rig(true);
  const auto window = rig.fillWindow(2);
  for (int32_t page : {0, 1, 3}) {
    SCOPED_TRACE(page);
    const std::vector<uint8_t> source(window.begin() + page * 0x80000, window.begin() + (page + 1) * 0x80000);
    std::vector<uint8_t> out(40000 + 1, kGuard);
    EXPECT_EQ(binarizePage(rig.state(), 77, page, out.data(), -1), page * 0x80000);
    EXPECT_TRUE(out == model(source, 77, -1, out.size()));
  }
  EXPECT_TRUE(rig.snapshot() == window);  // frame memory is only read

  rig.state().frame.memoryBase += 0x80000;  // base at page 1: page 2 is the window's last page
  const std::vector<uint8_t> last(window.begin() + 3 * 0x80000, window.end());
  for (int call = 0; call < 2; ++call) {  // successive calls visit the lines in turn both ways
    std::vector<uint8_t> out(320000 + 1, kGuard);
    EXPECT_EQ(binarizePage(rig.state(), 0, 2, out.data(), 0), 0x100000);
    EXPECT_TRUE(out == model(last, 0, 0, out.size())) << "call " << call;
  }

  rig.state().frame.memoryBase = 0;  // nothing bound: nothing written, same result
  std::vector<uint8_t> untouched(320000, kGuard);
  EXPECT_EQ(binarizePage(rig.state(), 0, 3, untouched.data(), 0), 0x180000);
  EXPECT_TRUE(untouched == std::vector<uint8_t>(320000, kGuard));
}

}  // namespace
}  // namespace tessel::test
