// Copy-out of a page: line length and page size by precision, the page's low bits, the step.
#include "lib/draw/frame_copy.h"

#include <gtest/gtest.h>

#include <vector>

#include "lib/core/cpu_features.h"
#include "tests/draw/draw_rig.h"

namespace tessel::test {
namespace {

constexpr uint8_t kGuard = 0xE7;

class CopyTest : public testing::TestWithParam<bool> {
 protected:
  DrawRig rig{GetParam()};
};

TEST_P(CopyTest, CopiesTheLinesOfThePage) {
  struct Case {
    bool tenBit;
    int32_t page, step;
    uint32_t source;  // offset of the first line from the memory base
    int32_t lineBytes, sourcePitch;
  };
  const Case cases[] = {
      {false, 0, 0, 0, 640, 1024},          {false, 1, 0, 0x80000, 640, 1024},
      {false, 3, 16, 0x180000, 640, 1024},  {false, 5, 0, 0x80000, 640, 1024},  // only the low two bits
      {false, -1, -7, 0x180000, 640, 1024}, {true, 0, 0, 0, 1280, 2048},
      {true, 1, 0, 0x100000, 1280, 2048},   {true, 5, 100, 0x100000, 1280, 2048},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tenBit " << c.tenBit << " page " << c.page << " step " << c.step);
    rig.setTenBit(c.tenBit);
    const auto window = rig.fillWindow(static_cast<uint32_t>(c.page + 10));
    const size_t pitch = static_cast<size_t>(c.lineBytes + c.step);
    std::vector<uint8_t> out(499 * pitch + c.lineBytes + 1, kGuard);
    std::vector<uint8_t> expected = out;
    for (size_t y = 0; y < 500; ++y) {
      const auto line = window.begin() + c.source + y * c.sourcePitch;
      std::copy(line, line + c.lineBytes, expected.begin() + y * pitch);
    }
    EXPECT_EQ(copyPage(rig.state(), c.page, out.data(), c.step), static_cast<int32_t>(c.source));
    EXPECT_TRUE(out == expected);
    EXPECT_TRUE(rig.snapshot() == window);
  }
}

TEST_P(CopyTest, WritesNothingWithoutFrameMemory) {
  rig.state().frame.memoryBase = 0;
  std::vector<uint8_t> out(320000, kGuard);
  EXPECT_EQ(copyPage(rig.state(), 2, out.data(), 0), 0x100000);
  EXPECT_TRUE(out == std::vector<uint8_t>(320000, kGuard));
}

INSTANTIATE_TEST_SUITE_P(BothPaths, CopyTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "Nt" : "Direct"; });

TEST(CheckSimd, ReportsTheFastPathsInstructions) {
#if defined(__x86_64__)
  EXPECT_EQ(checkSimd(), 0);
#else
  EXPECT_EQ(checkSimd(), -1);
#endif
}

}  // namespace
}  // namespace tessel::test
