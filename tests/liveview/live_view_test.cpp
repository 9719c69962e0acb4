// The live view on an in-memory display and the simulated board: result codes, what each show
// writes (and that it writes nothing else), and the live palette of 8-bit displays.
#include "lib/liveview/live_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "board/board_facts.h"
#include "lib/liveview/converters_simd.h"
#include "platform/memory_display.h"
#include "tests/support/sim_fixture.h"

namespace tessel::test {
namespace {

using platform::MemoryScreen;
using platform::ScreenRect;

constexpr uintptr_t kWindow = 0x400001;
constexpr uint8_t kUntouched = 0x5A;

struct ViewRig {
  explicit ViewRig(int32_t depth)
      : library(store, true), screen(std::make_shared<MemoryScreen>(1280, 1024, depth)), displays(screen) {
    library.bind();
    state().env.displays = &displays;
    screen->clear(kUntouched);
    std::mt19937 random(depth);
    for (uint32_t i = 0; i < board::kWindowSize; ++i) store.frame()[i] = static_cast<uint8_t>(random());
  }
  ~ViewRig() { releaseLiveView(state()); }
  LibraryState& state() { return library.state(); }
  LiveViewState& view() { return liveViewState(state()); }
  void place(ScreenRect client) { screen->windows[kWindow] = client; }

  SimStore store;
  SimLibrary library;
  std::shared_ptr<MemoryScreen> screen;
  platform::MemoryDisplays displays;
};

// Where in the frame-memory window display row `row` of the view starts: in Mix memory line
// 3 + row, in the single-field formats field line 3 + row / 2 twice, in SeparateFrame the field
// areas by turns (each walk going on past its field area, to the window's end).
uint32_t shownOffset(uint8_t register0, uint8_t page, int32_t skippedColumns, int32_t row) {
  const int32_t k = row / 2;
  int32_t line = 0;
  switch (register0 & 6) {
    case 0:
      line = 3 + row;
      break;
    case 2:
      line = 3 + k;
      break;
    case 4:
      line = 256 + 3 + k;
      break;
    default:
      line = (row % 2 == 0 ? 0 : 256) + 3 + k;
      break;
  }
  return page * board::kPageSize + line * board::kLinePitch + skippedColumns;
}

// The frame-memory byte that display row `row`, column `column` of the view shows.
uint8_t shownByte(const uint8_t* frame, uint8_t register0, uint8_t page, int32_t skippedColumns, int32_t row,
                  int32_t column) {
  return frame[shownOffset(register0, page, skippedColumns, row) + column];
}

uint32_t displayPixel(int32_t depth, uint8_t v) { return depth == 8 ? 10u + (v >> 1) : v * 0x010101u; }

// Every pixel of `rect` shows the frame as the view's walk reads it (its first display row being
// row `firstRow` of the unclipped view), black in the rows whose line would reach beyond the
// frame-memory window; every other byte of the screen is untouched.
void expectShown(ViewRig& rig, ScreenRect rect, uint8_t register0, uint8_t page, int32_t skippedColumns,
                 int32_t firstRow) {
  const int32_t depth = rig.screen->description.bitsPerPixel;
  const int32_t bytes = depth / 8;
  const int32_t width = rect.right - rect.left;
  int mismatches = 0, outside = 0;
  for (int32_t y = 0; y < 1024; ++y) {
    const int32_t row = firstRow + y - rect.top;
    const bool beyond = shownOffset(register0, page, skippedColumns, row) + width > board::kWindowSize;
    for (int32_t x = 0; x < 1280; ++x) {
      const bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
      if (inside) {
        const uint8_t v =
            beyond ? 0 : shownByte(rig.store.frame(), register0, page, skippedColumns, row, x - rect.left);
        if (rig.screen->pixel(x, y) != displayPixel(depth, v) && mismatches++ < 5)
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << rig.screen->pixel(x, y);
      } else {
        for (int32_t b = 0; b < bytes; ++b) outside += rig.screen->at(x, y)[b] != kUntouched;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(outside, 0) << "bytes written outside the drawing rectangle";
  EXPECT_TRUE(rig.screen->guardsIntact());
}

struct ShowCase {
  const char* name;
  int32_t depth;
  uint8_t register0, register1;
  bool simd;
  ScreenRect client;
  int32_t header;
  ScreenRect drawn;  // where the picture must land
  int32_t skippedColumns, firstRow;
};

class Show : public testing::TestWithParam<ShowCase> {};

TEST_P(Show, WritesTheFrameIntoTheDrawingRectangleOnly) {
  const ShowCase& c = GetParam();
  ViewRig rig(c.depth);
  rig.store.setReg(0, c.register0);
  rig.store.setReg(1, c.register1);
  rig.place(c.client);
  ASSERT_EQ(createLiveView(rig.state()), kDisplayLevel);
  rig.view().simd = c.simd;
  // A 32-bit picture that another process reads is written past the cache, where the processor can,
  // on the first show after binding (the first way tried).
  for (bool readElsewhere : {false, true}) {
    if (readElsewhere && (c.depth != 32 || !c.simd)) continue;
    SCOPED_TRACE(readElsewhere ? "read by another process" : "read by this process");
    rig.screen->clear(kUntouched);
    rig.screen->description.readElsewhere = readElsewhere;
    ASSERT_EQ(bindLiveView(rig.state(), kWindow, c.header), 0);
    EXPECT_EQ(showLiveView(rig.state()), 0);
    expectShown(rig, c.drawn, c.register0, c.register1 & 3, c.skippedColumns, c.firstRow);
  }
}

// The picture goes to the screen in bands, the first of them before the rest is converted: each
// band is sent whole, in order, and never again; the last goes with the unlock.
TEST(LiveView, SendsEveryBandWhenItsRowsAreWritten) {
  for (int32_t height : {516, 3, 1}) {
    ViewRig rig(32);
    rig.place({0, 0, 644, height + 4});
    ASSERT_EQ(createLiveView(rig.state()), kDisplayLevel);
    ASSERT_EQ(bindLiveView(rig.state(), kWindow, 0), 0);
    ASSERT_EQ(showLiveView(rig.state()), 0);
    int32_t next = 0;
    for (const auto& band : rig.screen->sent) {
      EXPECT_EQ(band.top, next) << "height " << height;
      EXPECT_GE(band.bottom, band.top) << "height " << height;
      // The rows held their final pixels when they were sent.
      const size_t rowBytes = 640 * 4;
      for (int32_t row = band.top; row < band.bottom; ++row) {
        const uint8_t* now = rig.screen->at(2, 2 + row);
        EXPECT_TRUE(std::equal(now, now + rowBytes, band.bytes.begin() + (row - band.top) * rowBytes))
            << "row " << row << " sent before it was written";
      }
      next = band.bottom;
    }
    EXPECT_LT(next, height) << "the last rows go with the unlock";
    if (height == 516) {
      EXPECT_GE(rig.screen->sent.size(), 2u);
    }
    expectShown(rig, {2, 2, 642, 2 + height}, 0, 0, 0, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Show,
    testing::Values(
        ShowCase{"Mix32", 32, 0, 0, false, {100, 50, 744, 570}, 0, {102, 52, 742, 568}, 0, 0},
        ShowCase{"Mix32Simd", 32, 0, 0, true, {100, 50, 744, 570}, 0, {102, 52, 742, 568}, 0, 0},
        ShowCase{"Mix24", 24, 0, 0, false, {100, 50, 744, 570}, 20, {102, 72, 742, 568}, 0, 0},
        ShowCase{"Mix24Simd", 24, 0, 0, true, {100, 50, 744, 570}, 20, {102, 72, 742, 568}, 0, 0},
        ShowCase{"Mix8", 8, 0, 0, false, {100, 50, 744, 570}, 0, {102, 52, 742, 568}, 0, 0},
        ShowCase{"AccessPage2Mix", 32, 0, 2, true, {0, 0, 644, 520}, 0, {2, 2, 642, 518}, 0, 0},
        ShowCase{"SeparateEven", 32, 2, 0, true, {0, 0, 644, 520}, 0, {2, 2, 642, 518}, 0, 0},
        ShowCase{"SeparateOdd", 24, 4, 1, true, {0, 0, 644, 520}, 0, {2, 2, 642, 518}, 0, 0},
        ShowCase{"SeparateFrame", 8, 6, 1, false, {0, 0, 644, 520}, 0, {2, 2, 642, 518}, 0, 0},
        ShowCase{
            "LeftAndBottomClipped", 32, 0, 0, true, {-12, 536, 632, 1056}, 0, {0, 538, 630, 1024}, 10, 0},
        ShowCase{"OddHeight", 24, 6, 0, true, {10, 10, 47, 19}, 0, {12, 12, 45, 17}, 0, 0},
        ShowCase{"AboveTheTop", 24, 6, 0, true, {0, -9, 644, 511}, 0, {0 + 2, 0, 642, 509}, 0, 7},
        ShowCase{"BeyondBothSides", 32, 0, 0, true, {-10, 0, 2000, 520}, 0, {0, 2, 1280, 518}, 8, 0},
        ShowCase{"OnePixelWide", 32, 0, 0, true, {0, 0, 5, 520}, 0, {2, 2, 3, 518}, 0, 0},
        ShowCase{"SevenPixelsWide", 24, 0, 0, true, {0, 0, 11, 520}, 0, {2, 2, 9, 518}, 0, 0},
        ShowCase{"OneLineHigh", 8, 0, 0, false, {0, 0, 644, 5}, 0, {2, 2, 642, 3}, 0, 0},
        // Beyond frame memory the rows are black; each pass reads to its own end.
        ShowCase{"TallerThanTheFrame", 32, 0, 3, true, {0, 0, 644, 1004}, 0, {2, 2, 642, 1002}, 0, 0},
        ShowCase{"SeparateFramePage3", 32, 6, 3, true, {0, 0, 644, 520}, 0, {2, 2, 642, 518}, 0, 0},
        ShowCase{"SeparateFramePage3Plain24", 24, 6, 3, false, {0, 0, 644, 520}, 0, {2, 2, 642, 518}, 0, 0},
        ShowCase{"SeparateOddPage3Indexed8", 8, 4, 3, false, {0, 0, 644, 520}, 0, {2, 2, 642, 518}, 0, 0}),
    [](const testing::TestParamInfo<ShowCase>& info) { return std::string(info.param.name); });

// The rows that have no frame memory behind them are cleared, not left with the picture they held:
// here the page-0 picture of the show before, over a picture the display keeps and one it does not.
// Rows 508-514 of SeparateFrame on page 3 come from the end of frame memory, 0x1C0400-0x1C1000.
TEST(LiveView, RowsBeyondFrameMemoryAreClearedOfTheLastPicture) {
  for (bool kept : {false, true}) {
    SCOPED_TRACE(kept ? "picture kept" : "picture not kept");
    ViewRig rig(32);
    rig.screen->keepsPicture = kept;
    rig.place({0, 0, 644, 520});
    rig.store.setReg(0, 6);  // SeparateFrame
    rig.store.setReg(1, 0);
    ASSERT_EQ(createLiveView(rig.state()), kDisplayLevel);
    ASSERT_EQ(bindLiveView(rig.state(), kWindow, 0), 0);
    ASSERT_EQ(showLiveView(rig.state()), 0);
    expectShown(rig, {2, 2, 642, 518}, 6, 0, 0, 0);

    rig.store.setReg(1, 3);
    ASSERT_EQ(bindLiveView(rig.state(), kWindow, 0), 0);
    ASSERT_EQ(showLiveView(rig.state()), 0);
    expectShown(rig, {2, 2, 642, 518}, 6, 3, 0, 0);
    for (int32_t row : {508, 510, 512, 514}) {
      const uint32_t from = 0x180000 + (3 + row / 2) * board::kLinePitch;
      EXPECT_TRUE(from >= 0x1C0400 && from <= 0x1C1000) << row;
      EXPECT_EQ(rig.screen->pixel(2 + 7, 2 + row), rig.store.frame()[from + 7] * 0x010101u) << "row " << row;
    }
    for (int32_t row : {507, 509, 515})
      EXPECT_EQ(rig.screen->pixel(2 + 7, 2 + row), 0u) << "row " << row << " keeps a stale pixel";
    // Shown again, the kept picture stays right.
    ASSERT_EQ(showLiveView(rig.state()), 0);
    expectShown(rig, {2, 2, 642, 518}, 6, 3, 0, 0);
  }
}

TEST(LiveView, SimdFlagOnAndOffGiveIdenticalScreens) {
  for (int32_t depth : {24, 32}) {
    ViewRig rig(depth);
    rig.place({3, 7, 3 + 4 + 637, 7 + 4 + 301});  // odd width: SIMD steps and a tail on every line
    ASSERT_EQ(createLiveView(rig.state()), kDisplayLevel);
    std::vector<uint8_t> shown[2];
    for (bool simd : {false, true}) {
      rig.view().simd = simd;
      ASSERT_EQ(bindLiveView(rig.state(), kWindow, 0), 0);
      rig.screen->clear(kUntouched);
      ASSERT_EQ(showLiveView(rig.state()), 0);
      shown[simd] = rig.screen->memory;
    }
    EXPECT_EQ(rig.view().converter,
              simdConvertersAvailable() ? chooseConverter(true, depth) : chooseConverter(false, depth));
    EXPECT_TRUE(shown[0] == shown[1]) << depth << "-bit screens differ";
    // The same picture for another process to read.
    rig.screen->description.readElsewhere = true;
    ASSERT_EQ(bindLiveView(rig.state(), kWindow, 0), 0);
    rig.screen->clear(kUntouched);
    ASSERT_EQ(showLiveView(rig.state()), 0);
    EXPECT_TRUE(rig.screen->memory == shown[0]) << depth << "-bit screen for another process differs";
    if (depth == 32 && streamingConverterAvailable()) {
      EXPECT_EQ(rig.view().streamingConverter, Converter::Rgb32Stream);
    }
  }
}

// Where the display keeps its picture between shows, a show converts only the pixels whose frame
// memory changed, in blocks of 16: the screen is cleared behind the view's back, and only those
// blocks are written again; a row changed at both ends is written whole. A display that does not
// keep it, and a new binding, get every row.
TEST(LiveView, ConvertsAgainOnlyThePixelsWhoseFrameMemoryChanged) {
  struct Case {
    int32_t depth;
    bool readElsewhere;  // 32-bit: written past the cache
  };
  // Display row r shows memory line 3 + r. The columns changed in a row, and the columns [from, to)
  // written again.
  struct Change {
    int32_t row;
    std::vector<int32_t> columns;
    std::vector<std::pair<int32_t, int32_t>> written;
  };
  const Change changes[] = {
      {0, {0}, {{0, 16}}},
      {7, {639}, {{624, 640}}},
      {200, {20, 21, 100, 140}, {{16, 32}, {96, 112}, {128, 144}}},
      {201, {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113}, {{96, 128}}},
      {300, {3, 630}, {{0, 640}}},
      {515, {300}, {{288, 304}}},
  };
  for (const Case c : {Case{8, false}, Case{24, false}, Case{32, false}, Case{32, true}}) {
    SCOPED_TRACE(std::to_string(c.depth) + (c.readElsewhere ? "-bit, read elsewhere" : "-bit"));
    ViewRig rig(c.depth);
    rig.place({0, 0, 644, 520});
    rig.screen->description.readElsewhere = c.readElsewhere;
    rig.screen->keepsPicture = true;
    ASSERT_EQ(createLiveView(rig.state()), kDisplayLevel);
    ASSERT_EQ(bindLiveView(rig.state(), kWindow, 0), 0);
    ASSERT_EQ(showLiveView(rig.state()), 0);
    expectShown(rig, {2, 2, 642, 518}, 0, 0, 0, 0);

    for (const Change& change : changes)
      for (int32_t column : change.columns)
        rig.store.frame()[(3 + change.row) * board::kLinePitch + column] ^= 0x81;
    rig.screen->clear(kUntouched);
    ASSERT_EQ(showLiveView(rig.state()), 0);
    const int32_t bytes = c.depth / 8;
    int wrong = 0;
    for (int32_t row = 0; row < 516; ++row) {
      const auto change = std::find_if(std::begin(changes), std::end(changes),
                                       [&](const Change& ch) { return ch.row == row; });
      for (int32_t column = 0; column < 640; ++column) {
        const bool written = change != std::end(changes) &&
                             std::any_of(change->written.begin(), change->written.end(), [&](auto span) {
                               return column >= span.first && column < span.second;
                             });
        const uint8_t v = shownByte(rig.store.frame(), 0, 0, 0, row, column);
        const uint8_t* at = rig.screen->at(2 + column, 2 + row);
        const bool right = written ? rig.screen->pixel(2 + column, 2 + row) == displayPixel(c.depth, v)
                                   : std::all_of(at, at + bytes, [](uint8_t b) { return b == kUntouched; });
        if (!right && wrong++ < 5)
          ADD_FAILURE() << "row " << row << " column " << column << (written ? " not written" : " written");
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(rig.screen->guardsIntact());

    // Shows over a picture kept whole follow every change exactly, whatever the blocks.
    std::mt19937 random(11);
    rig.screen->clear(kUntouched);
    rig.screen->keepsPicture = false;
    ASSERT_EQ(showLiveView(rig.state()), 0);
    rig.screen->keepsPicture = true;
    for (int show = 0; show < 4; ++show) {
      for (int i = 0; i < 300; ++i)
        rig.store.frame()[(3 + random() % 516) * board::kLinePitch + random() % 640] =
            static_cast<uint8_t>(random());
      ASSERT_EQ(showLiveView(rig.state()), 0);
    }
    expectShown(rig, {2, 2, 642, 518}, 0, 0, 0, 0);

    rig.screen->keepsPicture = false;
    rig.screen->clear(kUntouched);
    ASSERT_EQ(showLiveView(rig.state()), 0);
    expectShown(rig, {2, 2, 642, 518}, 0, 0, 0, 0);
    rig.screen->keepsPicture = true;
    ASSERT_EQ(bindLiveView(rig.state(), kWindow, 0), 0);
    rig.screen->clear(kUntouched);
    ASSERT_EQ(showLiveView(rig.state()), 0);
    expectShown(rig, {2, 2, 642, 518}, 0, 0, 0, 0);
  }
}

TEST(LiveView, ResultCodes) {
  ViewRig rig(32);
  rig.place({0, 0, 644, 520});
  EXPECT_EQ(bindLiveView(rig.state(), kWindow, 0), -1) << "not created";
  EXPECT_EQ(showLiveView(rig.state()), 0);
  EXPECT_EQ(changeLivePalette(rig.state(), kWindow), 1);

  for (int32_t code : {-1, -2, -3}) {
    rig.screen->openCode = code;
    EXPECT_EQ(createLiveView(rig.state()), code);
    EXPECT_EQ(bindLiveView(rig.state(), kWindow, 0), -1);
  }
  rig.screen->openCode = 0;
  ASSERT_EQ(createLiveView(rig.state()), kDisplayLevel);
  EXPECT_EQ(showLiveView(rig.state()), 0) << "show before binding";
  EXPECT_EQ(rig.screen->locks, 0);

  struct Refusal {
    const char* name;
    void (*spoil)(MemoryScreen&);
    int32_t code;
  } refusals[] = {
      {"description unreadable", [](MemoryScreen& s) { s.describeFails = true; }, -2},
      {"description incomplete", [](MemoryScreen& s) { s.description.complete = false; }, -2},
      {"not RGB", [](MemoryScreen& s) { s.description.rgb = false; }, -3},
      {"16-bit display", [](MemoryScreen& s) { s.description.bitsPerPixel = 16; }, -3},
      {"8-bit without a palette", [](MemoryScreen& s) { s.description.bitsPerPixel = 8; }, -3},
  };
  for (const Refusal& r : refusals) {
    MemoryScreen saved = *rig.screen;
    r.spoil(*rig.screen);
    EXPECT_EQ(bindLiveView(rig.state(), kWindow, 0), r.code) << r.name;
    EXPECT_EQ(showLiveView(rig.state()), 0) << r.name;
    EXPECT_EQ(rig.screen->locks, 0) << r.name;
    *rig.screen = saved;
  }
  EXPECT_EQ(rig.view().depth, 8) << "the depth is recorded before it is refused";

  ASSERT_EQ(bindLiveView(rig.state(), kWindow, 0), 0);
  rig.screen->lockCode = -5;
  EXPECT_EQ(showLiveView(rig.state()), -5);
  EXPECT_EQ(rig.screen->pixel(2, 2), kUntouched * 0x01010101u) << "nothing drawn when the lock fails";
  rig.screen->lockCode = 0;
  rig.screen->unlockCode = 9;
  EXPECT_EQ(showLiveView(rig.state()), 9);
  rig.screen->unlockCode = 0;

  // A failed binding leaves the earlier one in force.
  rig.place({500, 500, 600, 600});
  rig.screen->describeFails = true;
  EXPECT_EQ(bindLiveView(rig.state(), kWindow, 0), -2);
  rig.screen->describeFails = false;
  EXPECT_EQ(showLiveView(rig.state()), 0);
  EXPECT_EQ(rig.screen->lockedRect.left, 2);
  EXPECT_EQ(rig.screen->lockedRect.bottom, 518);

  releaseLiveView(rig.state());
  EXPECT_EQ(rig.view().flags, 0u);
  const int locks = rig.screen->locks;
  EXPECT_EQ(showLiveView(rig.state()), 0);
  EXPECT_EQ(rig.screen->locks, locks);
}

// A window the display does not know is refused; the binding before it stays in force, and before
// any binding nothing is drawn. Window 0 is the desktop: the view covers the whole screen.
TEST(LiveView, UnknownWindowIsRefusedAndTheDesktopIsWindowZero) {
  ViewRig rig(32);
  ASSERT_EQ(createLiveView(rig.state()), kDisplayLevel);
  EXPECT_EQ(bindLiveView(rig.state(), 0x777, 0), kNoSuchWindow);
  EXPECT_EQ(showLiveView(rig.state()), 0);
  EXPECT_EQ(rig.screen->locks, 0) << "nothing bound, nothing drawn";

  ASSERT_EQ(bindLiveView(rig.state(), 0, 0), 0);
  ASSERT_EQ(showLiveView(rig.state()), 0);
  EXPECT_EQ(rig.screen->lockedWindow, 0u);
  EXPECT_EQ(rig.screen->lockedRect.left, 2);
  EXPECT_EQ(rig.screen->lockedRect.top, 2);
  EXPECT_EQ(rig.screen->lockedRect.right, 1278);
  EXPECT_EQ(rig.screen->lockedRect.bottom, 1022);

  rig.place({100, 100, 744, 620});
  ASSERT_EQ(bindLiveView(rig.state(), kWindow, 0), 0);
  rig.screen->windows.erase(kWindow);  // the window is destroyed
  EXPECT_EQ(bindLiveView(rig.state(), kWindow, 0), kNoSuchWindow);
  EXPECT_EQ(bindLiveView(rig.state(), 0x777, 0), kNoSuchWindow);
  ASSERT_EQ(showLiveView(rig.state()), 0);
  EXPECT_EQ(rig.screen->lockedWindow, kWindow) << "the earlier binding stays in force";
  EXPECT_EQ(rig.screen->lockedRect.left, 102);
}

TEST(LiveView, EightBitDisplayGetsTheLivePalette) {
  ViewRig rig(8);
  rig.place({0, 0, 644, 520});
  const auto former = rig.screen->screenPalette;
  rig.store.frame()[3 * 1024] = 0;
  rig.store.frame()[3 * 1024 + 1] = 255;
  ASSERT_EQ(createLiveView(rig.state()), kDisplayLevel);
  EXPECT_EQ(changeLivePalette(rig.state(), kWindow), 1) << "no palette before binding";
  EXPECT_EQ(rig.screen->palettesCreated, 0);
  ASSERT_EQ(bindLiveView(rig.state(), kWindow, 0), 0);
  EXPECT_EQ(rig.screen->palettesCreated, 1);
  ASSERT_EQ(showLiveView(rig.state()), 0);
  EXPECT_EQ(rig.screen->pixel(2, 2), 10u);
  EXPECT_EQ(rig.screen->pixel(3, 2), 137u);

  EXPECT_EQ(changeLivePalette(rig.state(), kWindow), 1);
  EXPECT_EQ(rig.screen->paletteWindow, kWindow);
  for (int32_t v : {0, 1, 2, 100, 254, 255}) {
    const platform::PaletteColour shown = rig.screen->screenPalette[10 + (v >> 1)];
    const int grey = (v >> 1) * 2 + 1;
    EXPECT_EQ(shown.red, grey);
    EXPECT_EQ(shown.green, grey);
    EXPECT_EQ(shown.blue, grey);
  }
  EXPECT_EQ(rig.screen->screenPalette[138].red, 255);
  EXPECT_EQ(rig.screen->screenPalette[139].blue, 255);

  EXPECT_EQ(changeLivePalette(rig.state(), 0), 1);
  EXPECT_EQ(rig.screen->screenPalette[10].green, former[10].green) << "the screen's former palette is back";

  // Binding again keeps the palette; release gives the former one back, and the next view makes
  // a new one.
  ASSERT_EQ(bindLiveView(rig.state(), kWindow, 0), 0);
  EXPECT_EQ(rig.screen->palettesCreated, 1);
  changeLivePalette(rig.state(), kWindow);
  releaseLiveView(rig.state());
  EXPECT_TRUE(rig.screen->livePalette.empty());
  EXPECT_EQ(rig.screen->screenPalette[10].green, former[10].green);
  ASSERT_EQ(createLiveView(rig.state()), kDisplayLevel);
  ASSERT_EQ(bindLiveView(rig.state(), kWindow, 0), 0);
  EXPECT_EQ(rig.screen->palettesCreated, 2);
  EXPECT_EQ(rig.screen->livePalette.size(), 130u);
  changeLivePalette(rig.state(), kWindow);
  EXPECT_EQ(rig.screen->screenPalette[137].red, 255);
}

TEST(LiveView, PaletteChangeIgnoredOnColourDisplays) {
  ViewRig rig(32);
  rig.place({0, 0, 644, 520});
  const auto before = rig.screen->screenPalette;
  ASSERT_EQ(createLiveView(rig.state()), kDisplayLevel);
  ASSERT_EQ(bindLiveView(rig.state(), kWindow, 0), 0);
  EXPECT_EQ(changeLivePalette(rig.state(), kWindow), 1);
  EXPECT_EQ(changeLivePalette(rig.state(), 0), 1);
  EXPECT_EQ(rig.screen->palettesCreated, 0);
  EXPECT_EQ(rig.screen->screenPalette[10].red, before[10].red);
}

}  // namespace
}  // namespace tessel::test
