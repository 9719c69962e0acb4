// The figure, drawing and clearing, on a board in memory.
#include "apps/circle/curve_demo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "apps/circle/curve_controls.h"
#include "tests/circle/memory_board.h"

namespace circle {
namespace {

using test::MemoryBoard;

CurveParameters standardParameters() {
  CurveControls controls;
  controls.restoreStandard();
  return controls.parameters();
}

struct Extent {
  int32_t left, right, top, bottom;
};
Extent extentOf(const std::vector<CurvePoint>& points) {
  Extent e{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};
  for (CurvePoint p : points) {
    e.left = std::min(e.left, p.x);
    e.right = std::max(e.right, p.x);
    e.top = std::min(e.top, p.y);
    e.bottom = std::max(e.bottom, p.y);
  }
  return e;
}

bool contains(const std::vector<CurvePoint>& points, CurvePoint wanted) {
  return std::find(points.begin(), points.end(), wanted) != points.end();
}

TEST(Lissajous, StandardSettingsGiveACircleOf5760Points) {
  const std::vector<CurvePoint> points = lissajousPoints(standardParameters());
  ASSERT_EQ(points.size(), 5760u);
  // t = 0 is the top of the circle (121.5 rounds to the even 122), a quarter turn later the right.
  EXPECT_EQ(points.front(), (CurvePoint{320, 122}));
  EXPECT_TRUE(contains(points, {480, 243}));
  const Extent e = extentOf(points);
  EXPECT_EQ(e.left, 160);
  EXPECT_EQ(e.right, 480);
  EXPECT_EQ(e.top, 122);
  EXPECT_EQ(e.bottom, 364);
  EXPECT_EQ((e.left + e.right) / 2, 320);
  EXPECT_EQ((e.top + e.bottom) / 2, 243);
  // Closed and smooth: consecutive points, and the last and the first, are neighbours.
  for (size_t i = 1; i <= points.size(); ++i) {
    const CurvePoint a = points[i - 1], b = points[i % points.size()];
    ASSERT_LE(std::abs(a.x - b.x), 1) << i;
    ASSERT_LE(std::abs(a.y - b.y), 1) << i;
  }
  // Every point lies on the ellipse of radii 160 and 121.5 about the centre.
  for (CurvePoint p : points) {
    const double dx = (p.x - 320) / 160.0, dy = (p.y - 243) / 121.5;
    ASSERT_NEAR(dx * dx + dy * dy, 1.0, 0.02) << p.x << "," << p.y;
  }
}

// Times the curve comes within a pixel of the centre (a visit of consecutive points counts once).
int centreVisits(const std::vector<CurvePoint>& points) {
  int visits = 0;
  bool inside = false;
  for (CurvePoint p : points) {
    const bool near = std::abs(p.x - 320) <= 1 && std::abs(p.y - 243) <= 1;
    if (near && !inside) ++visits;
    inside = near;
  }
  return visits;
}

TEST(Lissajous, DoubleXFrequencyGivesAFigureEight) {
  CurveControls controls;
  controls.restoreStandard();
  controls.setPosition(Axis::X, Knob::Frequency, 3);
  ASSERT_EQ(controls.label(Axis::X, Knob::Frequency), "2");
  const std::vector<CurvePoint> points = lissajousPoints(controls.parameters());
  ASSERT_EQ(points.size(), 5760u);
  // Two lobes, one above and one below the centre, where the curve crosses itself: it passes the
  // centre twice a turn (four times in two turns); the circle never does.
  EXPECT_EQ(centreVisits(points), 4);
  EXPECT_EQ(centreVisits(lissajousPoints(standardParameters())), 0);
  const Extent e = extentOf(points);
  EXPECT_EQ(e.left, 160);
  EXPECT_EQ(e.right, 480);
  EXPECT_EQ(e.top, 122);
  EXPECT_EQ(e.bottom, 364);
  // Each lobe is mirrored about the vertical through the centre.
  const std::set<std::pair<int32_t, int32_t>> pixels = [&] {
    std::set<std::pair<int32_t, int32_t>> s;
    for (CurvePoint p : points) s.insert({p.x, p.y});
    return s;
  }();
  int mirrored = 0;
  for (auto [x, y] : pixels) mirrored += pixels.count({640 - x, y});
  EXPECT_GT(mirrored, static_cast<int>(pixels.size() * 9 / 10));
}

TEST(CurveDemo, StartSelectsBoardZeroAndSetsTheRegisters) {
  MemoryBoard board;
  ASSERT_EQ(startBoard(board), StartResult::Started);
  ASSERT_EQ(board.selections.size(), 1u);
  EXPECT_EQ(board.selections[0].first, 0x0A5C);
  EXPECT_EQ(board.selections[0].second, 0);
  EXPECT_EQ(board.registers[0], 0x50);
  EXPECT_EQ(board.registers[1], 0x80);
}

TEST(CurveDemo, StartFailuresWriteNoRegister) {
  MemoryBoard refusing;
  refusing.selectable = false;
  EXPECT_EQ(startBoard(refusing), StartResult::BoardNotSelected);
  EXPECT_TRUE(refusing.registerWrites.empty());

  MemoryBoard missing;
  missing.missing = "libts_vbas.so.1: cannot open shared object file";
  EXPECT_EQ(startBoard(missing), StartResult::LibraryMissing);
  EXPECT_TRUE(missing.registerWrites.empty());
}

TEST(CurveDemo, DrawingAddsPointsOf255) {
  MemoryBoard board;
  board.memory[5] = 77;  // what the frame already shows stays
  const CurveParameters standard = standardParameters();
  EXPECT_EQ(drawCurve(board, standard), 5760);
  ASSERT_EQ(board.byteWrites.size(), 5760u);
  for (CurvePoint p : lissajousPoints(standard)) ASSERT_EQ(board.memory[p.x + p.y * 1024], 255);
  EXPECT_EQ(board.memory[243 * 1024 + 480], 255);
  EXPECT_EQ(board.memory[122 * 1024 + 320], 255);
  EXPECT_EQ(board.memory[243 * 1024 + 320], 0);
  EXPECT_EQ(board.memory[5], 77);
  const std::set<int32_t> distinct(board.byteWrites.begin(), board.byteWrites.end());
  EXPECT_EQ(std::count(board.memory.begin(), board.memory.end(), 255), static_cast<long>(distinct.size()));
}

TEST(CurveDemo, PointsOutsideThePageAreNotWritten) {
  // Amplitude 2 and offset +1 or -1 send y to -122 and 608: offsets below 0 and past 512 KB.
  for (int offsetPosition : {0, 8}) {
    CurveControls controls;
    controls.restoreStandard();
    controls.setPosition(Axis::X, Knob::Amplitude, 7);
    controls.setPosition(Axis::Y, Knob::Amplitude, 7);
    controls.setPosition(Axis::Y, Knob::Offset, offsetPosition);
    MemoryBoard board;
    const int written = drawCurve(board, controls.parameters());
    EXPECT_LT(written, 5760);
    EXPECT_GT(written, 0);
    ASSERT_EQ(board.byteWrites.size(), static_cast<size_t>(written));
    for (int32_t offset : board.byteWrites) {
      ASSERT_GE(offset, 0);
      ASSERT_LT(offset, 0x80000);
    }
  }
}

TEST(CurveDemo, ClearingZeroesTheVisibleBytesOfEveryLine) {
  MemoryBoard board;
  std::fill(board.memory.begin(), board.memory.end(), 0xA5);
  clearFrame(board);
  EXPECT_EQ(board.dwordWrites.size(), 81920u);
  for (uint32_t line = 0; line < 512; ++line) {
    const uint8_t* bytes = board.memory.data() + line * 1024;
    ASSERT_TRUE(std::all_of(bytes, bytes + 640, [](uint8_t b) { return b == 0; })) << line;
    ASSERT_TRUE(std::all_of(bytes + 640, bytes + 1024, [](uint8_t b) { return b == 0xA5; })) << line;
  }
  EXPECT_TRUE(
      std::all_of(board.memory.begin() + 0x80000, board.memory.end(), [](uint8_t b) { return b == 0xA5; }));
}

}  // namespace
}  // namespace circle
