// Pixel addressing in every memory format and precision, and the clip rule.
#include <gtest/gtest.h>

#include "lib/core/binding.h"
#include "lib/core/frame_layout.h"
#include "board/board_facts.h"
#include "tests/core/core_rig.h"

namespace tessel::test {
namespace {

using MF = MemoryFormat;

TEST(FrameLayout, PixelOffsets) {
  struct Case {
    MF format;
    bool tenBit;
    int32_t x, y;
    uint32_t offset;
  };
  const Case cases[] = {
      {MF::Mix, false, 5, 3, 0xC05},
      {MF::SeparateEven, false, 5, 3, 0xC05},
      {MF::SeparateOdd, false, 5, 3, 0x40C05},
      {MF::SeparateFrame, false, 5, 3, 0x40405},
      {MF::SeparateFrame, false, 5, 4, 0x805},
      {MF::Mix, false, 639, 511, 0x7FE7F},
      {MF::SeparateOdd, false, 639, 255, 0x7FE7F},
      {MF::Mix, true, 5, 3, 0x180A},
      {MF::SeparateOdd, true, 0, 0, 0x80000},
      {MF::SeparateFrame, true, 1, 1, 0x80002},
      {MF::SeparateFrame, true, 639, 511, 0xFFCFE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pixelOffset(c.format, c.tenBit, c.x, c.y), c.offset)
        << "format " << int(c.format) << " tenBit " << c.tenBit << " (" << c.x << ", " << c.y << ")";
  }
  // Each field format holds half the lines of the whole-frame formats.
  EXPECT_EQ(lineCount(MF::Mix), 512);
  EXPECT_EQ(lineCount(MF::SeparateFrame), 512);
  EXPECT_EQ(lineCount(MF::SeparateEven), 256);
  EXPECT_EQ(lineCount(MF::SeparateOdd), 256);
}

// clipRect rewrites x, y, w and h in place. (-10,-10,20,20) becomes (0,0,10,10), and a width
// running past 640 stops at column 639. Zero sizes, or a rectangle ending at column 0, are
// refused. SeparateFrame at y 500 with h 100 is cut to 12 lines.
TEST(FrameLayout, ClipRect) {
  struct Case {
    MF format;
    int32_t x, y, w, h;
    bool accepted;
    int32_t cx = 0, cy = 0, cw = 0, ch = 0;
  };
  // kMin+kMax is -1, so that rectangle ends before column 0. Start 1 plus size kMax would overflow
  // if added in 32 bits, yet it must clip to 639 by 511.
  const int32_t kMax = INT32_MAX, kMin = INT32_MIN;
  const Case cases[] = {
      {MF::Mix, -10, -10, 20, 20, true, 0, 0, 10, 10},
      {MF::Mix, -10, 0, 700, 1, true, 0, 0, 640, 1},
      {MF::Mix, 639, 0, 5, 1, true, 639, 0, 1, 1},
      {MF::Mix, 640, 0, 5, 1, false},
      {MF::Mix, 0, 0, 0, 1, false},
      {MF::Mix, 0, 0, 1, 0, false},
      {MF::Mix, -5, 0, 5, 1, false},
      {MF::Mix, 0, 0, 640, 512, true, 0, 0, 640, 512},
      {MF::Mix, 0, 512, 1, 1, false},
      {MF::SeparateEven, 0, 256, 10, 10, false},
      {MF::SeparateOdd, 0, 256, 10, 10, false},
      {MF::SeparateEven, 0, 255, 10, 10, true, 0, 255, 10, 1},
      {MF::SeparateFrame, 0, 500, 10, 100, true, 0, 500, 10, 12},
      // The ends of the 32-bit range neither wrap into the frame nor overflow.
      {MF::Mix, kMin, 0, kMax, 1, false},
      {MF::Mix, 1, 1, kMax, kMax, true, 1, 1, 639, 511},
      {MF::Mix, kMin, kMin, kMax, kMax, false},
      {MF::Mix, -100, -100, kMax, kMax, true, 0, 0, 640, 512},
  };
  for (const Case& c : cases) {
    int32_t x = c.x, y = c.y, w = c.w, h = c.h;
    SCOPED_TRACE(::testing::Message() << "(" << c.x << ", " << c.y << ", " << c.w << ", " << c.h << ")");
    // The expected clipped values are compared only for accepted cases.
    ASSERT_EQ(clipRect(c.format, x, y, w, h), c.accepted);
    if (c.accepted) {
      EXPECT_EQ((std::array{x, y, w, h}), (std::array{c.cx, c.cy, c.cw, c.ch}));
    }
  }
}

// The format is taken from register 0 on each call. y 300 fits Mix's 512 lines but not
// SeparateEven's 256.
TEST(FrameLayout, ClipRectReadsTheFormatEachTime) {
  CoreRig rig(true);
  uintptr_t base = 0;
  uint16_t io = 0;
  openFrame(rig.state, board::kDeviceId, 0, &base, &io);
  int32_t x = 0, y = 300, w = 10, h = 10;
  EXPECT_TRUE(ClipRect(rig.state, x, y, w, h));
  rig.store.setReg(0, static_cast<uint8_t>(MF::SeparateEven));
  // Reset, because the previous call may have rewritten the rectangle.
  x = 0, y = 300, w = 10, h = 10;
  EXPECT_FALSE(ClipRect(rig.state, x, y, w, h));

  // Register 1 written as 0x12 reads back as ten-bit precision and access page 2, next to the
  // format from register 0.
  rig.store.setReg(1, 0x12);
  FrameRegisters r = readFrameRegisters(rig.state);
  EXPECT_EQ(r.format, MF::SeparateEven);
  EXPECT_TRUE(r.tenBit);
  EXPECT_EQ(r.accessPage, 2);
}

}  // namespace
}  // namespace tessel::test
