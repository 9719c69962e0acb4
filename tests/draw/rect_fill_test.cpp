// Rectangle fill: clipping, each memory format's addressing, the combine rules, refusals.
#include "lib/draw/rect_fill.h"

#include <gtest/gtest.h>

#include "lib/core/lib_error.h"
#include "platform/ports.h"
#include "tests/draw/draw_rig.h"
#include "tests/support/scripted_ports.h"

namespace tessel::test {
namespace {

using MF = MemoryFormat;

// Where frame line y, column x lies, written out per format as the board lays it out.
uint32_t expectedOffset(MF format, int32_t x, int32_t y) {
  switch (format) {
    case MF::Mix:
    case MF::SeparateEven:
      return x + 1024 * y;
    case MF::SeparateOdd:
      return 0x40000 + x + 1024 * y;
    case MF::SeparateFrame:
      return x + 1024 * (y / 2) + 0x40000 * (y % 2);
  }
  return 0;
}

// The window as it must be after painting the rectangle (x, y, w, h) with `rule`.
template <typename Rule>
std::vector<uint8_t> painted(std::vector<uint8_t> window, MF format, int32_t x, int32_t y, int32_t w,
                             int32_t h, Rule rule) {
  for (int32_t line = y; line < y + h; ++line) {
    for (int32_t column = x; column < x + w; ++column) {
      uint8_t& b = window[expectedOffset(format, column, line)];
      b = rule(b);
    }
  }
  return window;
}

class FillTest : public testing::TestWithParam<bool> {
 protected:
  DrawRig rig{GetParam()};
};

TEST_P(FillTest, ClipsAndAddressesEveryFormat) {
  struct Case {
    MF format;
    int32_t x, y, w, h;      // as asked
    int32_t cx, cy, cw, ch;  // what must be painted
  };
  const Case cases[] = {
      {MF::Mix, -10, 5, 20, 3, 0, 5, 10, 3},
      {MF::Mix, 600, 0, 100, 2, 600, 0, 40, 2},
      {MF::Mix, -5, -5, 10, 10, 0, 0, 5, 5},
      {MF::Mix, 0, 0, 640, 512, 0, 0, 640, 512},
      {MF::Mix, 630, 500, 100, 100, 630, 500, 10, 12},
      {MF::SeparateEven, 0, 250, 10, 20, 0, 250, 10, 6},
      {MF::SeparateOdd, 0, 0, 4, 2, 0, 0, 4, 2},
      {MF::SeparateOdd, 3, 250, 10, 20, 3, 250, 10, 6},
      {MF::SeparateFrame, 7, 3, 5, 3, 7, 3, 5, 3},
      {MF::SeparateFrame, 0, 0, 640, 512, 0, 0, 640, 512},
      {MF::SeparateFrame, 100, 508, 1, 10, 100, 508, 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << int(c.format) << " (" << c.x << ", " << c.y << ", " << c.w
                                    << ", " << c.h << ")");
    rig.setFormat(c.format);
    const auto before = rig.fillWindow(1);
    rig.library.forgetAnnouncements();
    ASSERT_EQ(fillRect(rig.state(), c.x, c.y, c.w, c.h, 0x1A5, 2), 1);
    const auto expected = painted(before, c.format, c.cx, c.cy, c.cw, c.ch, [](uint8_t) { return 0xA5; });
    EXPECT_TRUE(rig.snapshot() == expected);
    // On the driver path the span written was announced first; the other path has no driver.
    if (GetParam()) {
      EXPECT_EQ(rig.library.unannouncedChanges(before, rig.window()), 0u);
    } else {
      EXPECT_TRUE(rig.library.announcedWrites().empty());
    }
  }
}

TEST_P(FillTest, SeparateFrameLinesAlternateBetweenFieldAreas) {
  rig.setFormat(MF::SeparateFrame);
  const auto before = rig.fillWindow(2);
  ASSERT_EQ(fillRect(rig.state(), 5, 3, 2, 3, 0x5A, 2), 1);
  for (uint32_t offset : {0x40000u + 1024, 2048u, 0x40000u + 2048}) {
    EXPECT_EQ(rig.window()[offset + 5], 0x5A) << std::hex << offset;
    EXPECT_EQ(rig.window()[offset + 6], 0x5A) << std::hex << offset;
    EXPECT_EQ(rig.window()[offset + 7], before[offset + 7]) << std::hex << offset;
  }
}

TEST_P(FillTest, CombineRules) {
  struct Case {
    int32_t mode;
    uint8_t (*rule)(uint8_t b, uint8_t v);
  };
  const Case cases[] = {
      {0, [](uint8_t b, uint8_t v) -> uint8_t { return b ^ v; }},
      {1, [](uint8_t b, uint8_t v) -> uint8_t { return b | v; }},
      {2, [](uint8_t, uint8_t v) { return v; }},
      {3, [](uint8_t, uint8_t v) { return v; }},
      {0x100, [](uint8_t b, uint8_t v) -> uint8_t { return b ^ v; }},  // only the low byte counts
      {0x7F01, [](uint8_t b, uint8_t v) -> uint8_t { return b | v; }},
  };
  rig.setFormat(MF::Mix);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode);
    const auto before = rig.fillWindow(3);
    ASSERT_EQ(fillRect(rig.state(), 10, 20, 300, 40, 0x3C6, c.mode), 1);
    const auto expected =
        painted(before, MF::Mix, 10, 20, 300, 40, [&](uint8_t b) { return c.rule(b, 0xC6); });
    EXPECT_TRUE(rig.snapshot() == expected);
  }
}

TEST_P(FillTest, XorTwiceRestores) {
  rig.setFormat(MF::SeparateFrame);
  const auto before = rig.fillWindow(4);
  ASSERT_EQ(fillRect(rig.state(), -20, 7, 400, 300, 0x81, 0), 1);
  EXPECT_FALSE(rig.snapshot() == before);
  ASSERT_EQ(fillRect(rig.state(), -20, 7, 400, 300, 0x81, 0), 1);
  EXPECT_TRUE(rig.snapshot() == before);
}

TEST_P(FillTest, RefusesWithoutWriting) {
  struct Case {
    MF format;
    bool tenBit;
    int32_t x, y, w, h;
    int32_t error;
  };
  const Case cases[] = {
      {MF::Mix, false, 0, 0, 0, 10, ErrOutsideFrame},
      {MF::Mix, false, 0, 0, 10, 0, ErrOutsideFrame},
      {MF::Mix, false, 640, 0, 10, 10, ErrOutsideFrame},
      {MF::Mix, false, -10, 0, 10, 10, ErrOutsideFrame},
      {MF::Mix, false, 0, 512, 10, 10, ErrOutsideFrame},
      {MF::Mix, false, 0, -3, 10, 3, ErrOutsideFrame},
      {MF::SeparateEven, false, 0, 256, 10, 10, ErrOutsideFrame},
      {MF::SeparateOdd, false, 0, 256, 10, 10, ErrOutsideFrame},
      {MF::Mix, true, 0, 0, 10, 10, ErrTenBitMode},
      {MF::Mix, true, 640, 0, 0, 0, ErrTenBitMode},  // precision is tested before the rectangle
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << int(c.format) << " tenBit " << c.tenBit << " (" << c.x
                                    << ", " << c.y << ", " << c.w << ", " << c.h << ")");
    rig.setFormat(c.format);
    rig.setTenBit(c.tenBit);
    const auto before = rig.fillWindow(5);
    rig.state().lastError = ErrNone;
    EXPECT_EQ(fillRect(rig.state(), c.x, c.y, c.w, c.h, 0xFF, 2), 0);
    EXPECT_EQ(rig.state().lastError, c.error);
    EXPECT_TRUE(rig.snapshot() == before);
  }
}

TEST_P(FillTest, ModesWithoutRuleWriteNothingAndKeepTheError) {
  rig.setTenBit(true);  // not even the precision is looked at
  const auto before = rig.fillWindow(6);
  for (int32_t mode : {4, 5, 0xFF, -1, 0x104}) {
    rig.state().lastError = ErrFileRead;
    EXPECT_EQ(fillRect(rig.state(), 0, 0, 640, 512, 0xFF, mode), 0) << mode;
    EXPECT_EQ(rig.state().lastError, ErrFileRead) << mode;
  }
  EXPECT_TRUE(rig.snapshot() == before);
}

TEST_P(FillTest, SuccessKeepsTheLastError) {
  rig.state().lastError = ErrOutsideFrame;
  EXPECT_EQ(fillRect(rig.state(), 0, 0, 1, 1, 7, 2), 1);
  EXPECT_EQ(rig.state().lastError, ErrOutsideFrame);
  EXPECT_EQ(rig.window()[0], 7);
}

TEST_P(FillTest, WritesNothingWithoutFrameMemory) {
  rig.state().frame.memoryBase = 0;  // registers reachable, no window mapped
  rig.state().lastError = ErrNone;
  EXPECT_EQ(fillRect(rig.state(), 0, 0, 10, 10, 1, 2), 0);
  EXPECT_EQ(rig.state().lastError, ErrOutsideFrame) << "no frame: nothing of the rectangle lies in one";
}

// Register 0, register 1, then register 0 once more for the clip; the lines follow the format
// the clip read, so a format changed between the reads cannot send lines past the page.
TEST(FillRegisters, LinesFollowTheFormatTheClipRead) {
  DrawRig rig(false);
  ScriptedPorts ports(*rig.state().env.ports, rig.state().frame.ioBase);
  ports.register0Script = {static_cast<uint8_t>(MF::SeparateOdd), static_cast<uint8_t>(MF::Mix)};
  rig.state().env.ports = &ports;
  const auto before = rig.fillWindow(7);
  ASSERT_EQ(fillRect(rig.state(), 0, 0, 640, 512, 0x33, 2), 1);
  EXPECT_TRUE(rig.snapshot() == painted(before, MF::Mix, 0, 0, 640, 512, [](uint8_t) { return 0x33; }));
  EXPECT_EQ(ports.registersRead, (std::vector<int>{0, 1, 0}));
}

INSTANTIATE_TEST_SUITE_P(BothPaths, FillTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "Nt" : "Direct"; });

}  // namespace
}  // namespace tessel::test
