// The drawing rectangle, the pass lengths and the frame-memory walks, for windows placed
// anywhere on the desktop.
#include "lib/liveview/view_geometry.h"

#include <gtest/gtest.h>

#include "board/board_facts.h"

namespace tessel {
namespace {

constexpr uintptr_t kBase = 0x10000000;  // an address the geometry only computes with
constexpr platform::ScreenRect kDesktop{0, 0, 1280, 1024};

FrameSource board(uint8_t register0 = 0, uint8_t register1 = 0) {
  return FrameSource{kBase, board::kWindowSize, register0, register1};
}

struct Placement {
  const char* name;
  platform::ScreenRect client;
  int32_t header;
  FrameSource source;
  platform::ScreenRect rect;  // expected
  int32_t linesA, linesB;
  uintptr_t sourceA, sourceB;
  int32_t step;
  // Lines of each pass read from frame memory; -1: all of them.
  int32_t readA = -1, readB = -1;
};

constexpr uintptr_t kStart = kBase + 3 * 1024;  // memory line 3 of page 0

class PlaceView : public testing::TestWithParam<Placement> {};

TEST_P(PlaceView, GivesRectangleAndWalk) {
  const Placement& p = GetParam();
  ViewGeometry g = placeView(p.client, kDesktop, p.header, p.source);
  EXPECT_EQ(g.rect.left, p.rect.left);
  EXPECT_EQ(g.rect.top, p.rect.top);
  EXPECT_EQ(g.rect.right, p.rect.right);
  EXPECT_EQ(g.rect.bottom, p.rect.bottom);
  EXPECT_EQ(g.width, p.rect.right - p.rect.left);
  EXPECT_EQ(g.linesA, p.linesA);
  EXPECT_EQ(g.linesB, p.linesB);
  EXPECT_EQ(g.sourceA, p.sourceA);
  EXPECT_EQ(g.sourceB, p.sourceB);
  EXPECT_EQ(g.sourceStep, p.step);
  EXPECT_EQ(g.readA, p.readA < 0 ? p.linesA : p.readA);
  EXPECT_EQ(g.readB, p.readB < 0 ? p.linesB : p.readB);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceView,
    testing::Values(
        Placement{"Client644x520",
                  {100, 50, 744, 570},
                  0,
                  board(),
                  {102, 52, 742, 568},
                  258,
                  258,
                  kStart,
                  kStart + 1024,
                  2048},
        Placement{"Header20",
                  {100, 50, 744, 570},
                  20,
                  board(),
                  {102, 72, 742, 568},
                  248,
                  248,
                  kStart,
                  kStart + 1024,
                  2048},
        Placement{"TenLeftOfDesktop",
                  {-12, 50, 632, 570},
                  0,
                  board(),
                  {0, 52, 630, 568},
                  258,
                  258,
                  kStart + 10,
                  kStart + 1024 + 10,
                  2048},
        Placement{"ThirtyBelowDesktop",
                  {100, 536, 744, 1056},
                  0,
                  board(),
                  {102, 538, 742, 1024},
                  243,
                  243,
                  kStart,
                  kStart + 1024,
                  2048},
        Placement{"OddHeight", {0, 0, 644, 9}, 0, board(), {2, 2, 642, 7}, 3, 2, kStart, kStart + 1024, 2048},
        Placement{"RightEdge",
                  {1000, 0, 1644, 520},
                  0,
                  board(),
                  {1002, 2, 1280, 518},
                  258,
                  258,
                  kStart,
                  kStart + 1024,
                  2048},
        Placement{"AccessPage2Mix",
                  {0, 0, 644, 520},
                  0,
                  board(0, 2),
                  {2, 2, 642, 518},
                  258,
                  258,
                  kStart + 0x100000,
                  kStart + 0x100000 + 1024,
                  2048},
        Placement{
            "SeparateEven", {0, 0, 644, 520}, 0, board(2), {2, 2, 642, 518}, 258, 258, kStart, kStart, 1024},
        Placement{"SeparateOdd",
                  {0, 0, 644, 520},
                  0,
                  board(4),
                  {2, 2, 642, 518},
                  258,
                  258,
                  kStart + 0x40000,
                  kStart + 0x40000,
                  1024},
        Placement{"SeparateFrame",
                  {0, 0, 644, 520},
                  0,
                  board(6),
                  {2, 2, 642, 518},
                  258,
                  258,
                  kStart,
                  kStart + 0x40000,
                  1024},
        // Areas the rule alone would leave reaching outside the screen or the frame memory.
        Placement{"AboveTheTop",
                  {0, -10, 644, 510},
                  0,
                  board(),
                  {2, 0, 642, 508},
                  254,
                  254,
                  kStart + 4 * 2048,
                  kStart + 4 * 2048 + 1024,
                  2048},
        Placement{"AboveTheTopOddRows",
                  {0, -9, 644, 511},
                  0,
                  board(6),
                  {2, 0, 642, 509},
                  255,
                  254,
                  kStart + 0x40000 + 3 * 1024,
                  kStart + 4 * 1024,
                  1024},
        Placement{"BeyondBothSides",
                  {-10, 0, 2000, 520},
                  0,
                  board(),
                  {0, 2, 1280, 518},
                  258,
                  258,
                  kStart + 8,
                  kStart + 1024 + 8,
                  2048},
        Placement{"OnePixelWide",
                  {0, 0, 5, 520},
                  0,
                  board(),
                  {2, 2, 3, 518},
                  258,
                  258,
                  kStart,
                  kStart + 1024,
                  2048},
        Placement{
            "OneLineHigh", {0, 0, 644, 5}, 0, board(), {2, 2, 642, 3}, 1, 0, kStart, kStart + 1024, 2048},
        // Page 3 in Mix holds memory lines 3 to 511 below the view's first line: 509 rows read, the
        // rest of the rectangle cleared.
        Placement{"TallerThanTheFrame",
                  {0, 0, 644, 1004},
                  0,
                  board(0, 3),
                  {2, 2, 642, 1002},
                  500,
                  500,
                  kStart + 0x180000,
                  kStart + 0x180000 + 1024,
                  2048,
                  255,
                  254},
        // Each pass stops at its own end: in SeparateFrame on page 3, pass B reads field area 1 and
        // leaves the window after 253 lines, while pass A reads on into field area 1 (rows 508-514
        // from 0x1C0400-0x1C1000).
        Placement{"SeparateFramePage3",
                  {0, 0, 644, 520},
                  0,
                  board(6, 3),
                  {2, 2, 642, 518},
                  258,
                  258,
                  kStart + 0x180000,
                  kStart + 0x180000 + 0x40000,
                  1024,
                  258,
                  253},
        Placement{"SeparateOddPage3",
                  {0, 0, 644, 520},
                  0,
                  board(4, 3),
                  {2, 2, 642, 518},
                  258,
                  258,
                  kStart + 0x1C0000,
                  kStart + 0x1C0000,
                  1024,
                  253,
                  253},
        // A base that a program put on the window's last page: the walks end where the window does.
        Placement{"BaseOnTheLastPage",
                  {0, 0, 644, 520},
                  0,
                  FrameSource{kBase, board::kPageSize, 6, 0},
                  {2, 2, 642, 518},
                  258,
                  258,
                  kStart,
                  kStart + 0x40000,
                  1024,
                  258,
                  253}),
    [](const testing::TestParamInfo<Placement>& info) { return std::string(info.param.name); });

TEST(PlaceViewEmpty, WhenNothingRemainsToDraw) {
  struct Case {
    const char* name;
    platform::ScreenRect client;
    int32_t header;
    FrameSource source;
  } cases[] = {
      {"too narrow", {0, 0, 4, 520}, 0, board()},
      {"too low", {0, 0, 644, 4}, 0, board()},
      {"header fills the client", {0, 0, 644, 520}, 516, board()},
      {"right of the desktop", {1400, 0, 2044, 520}, 0, board()},
      {"below the desktop", {0, 1100, 644, 1620}, 0, board()},
      {"wholly above the desktop", {0, -600, 644, -80}, 0, board()},
      {"unknown window", {0, 0, 0, 0}, 0, board()},
      {"no board bound", {0, 0, 644, 520}, 0, FrameSource{}},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(placeView(c.client, kDesktop, c.header, c.source).empty()) << c.name;
}

}  // namespace
}  // namespace tessel
