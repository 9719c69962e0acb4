// Text drawing into frame memory: the combine rules, the memory formats, cutting at the frame's
// edges, the refusals, the ARIAL rows, chdsp's codes, the text walk and the font cache.
#include "lib/draw/text_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "board/board_facts.h"
#include "lib/core/frame_layout.h"
#include "lib/core/lib_error.h"
#include "lib/draw/text_walk.h"
#include "tests/support/scripted_ports.h"
#include "tests/text/text_rig.h"

namespace tessel::test {
namespace {

using platform::CodePage;

const FontChoice kArial40{.height = 40, .face = "Arial"};

int64_t widthOf(const FontChoice& choice, std::u32string_view text) {
  auto font = makeFont(choice);
  return textWidth(*font, std::span<const char32_t>(text.data(), text.size()));
}

// Pixels of rows [y, y + h) and columns [x, x + w) of the Mix frame that differ from `value`.
size_t countNot(TextBoard& board, int x, int y, int w, int h, uint8_t value) {
  size_t count = 0;
  for (int row = y; row < y + h; ++row)
    for (int column = x; column < x + w; ++column) count += board.at(column, row) != value;
  return count;
}

TEST(TextDraw, SetClearsTheBoxBackgroundAndTouchesNothingElse) {
  TextBoard board(200);
  board.setFont(kArial40);
  const int w = static_cast<int>(widthOf(kArial40, U"Hig"));
  ASSERT_EQ(drawString(board.state(), 10, 20, 255, 2, "Hig"), 1);
  size_t text = 0, background = 0;
  for (int y = 20; y < 60; ++y)
    for (int x = 10; x < 10 + w; ++x) {
      uint8_t p = board.at(x, y);
      ASSERT_TRUE(p == 0 || p == 255) << x << "," << y;
      (p == 255 ? text : background)++;
    }
  EXPECT_GT(text, 100u);
  EXPECT_GT(background, text);
  // Everything outside the box keeps its value.
  EXPECT_EQ(countNot(board, 0, 0, 640, 20, 200) + countNot(board, 0, 60, 640, 452, 200), 0u);
  EXPECT_EQ(countNot(board, 0, 20, 10, 40, 200) + countNot(board, 10 + w, 20, 640 - 10 - w, 40, 200), 0u);
  EXPECT_EQ(board.state().lastError, ErrNone);
}

TEST(TextDraw, BoxFillPaintsTextWidthByHeight) {
  TextBoard board(200);
  board.setFont(kArial40);
  const int w = static_cast<int>(widthOf(kArial40, U"Box"));
  drawString(board.state(), 30, 40, 77, 3, "Box");
  EXPECT_EQ(countNot(board, 30, 40, w, 40, 77), 0u);
  EXPECT_EQ(countNot(board, 0, 0, 640, 512, 200), static_cast<size_t>(w) * 40);
}

TEST(TextDraw, XorTwiceRestoresAndOrMarksTheSamePixelsAsSet) {
  TextBoard board(0);
  std::mt19937 random(7);
  for (size_t i = 0; i < board::kWindowSize; ++i) board.memory()[i] = static_cast<uint8_t>(random());
  const std::vector<uint8_t> before = snapshot(board.memory());
  board.setFont({.height = 60, .face = "ＭＳ Ｐ明朝"});
  drawString(board.state(), 50, 50, 0x5A, 0, "こんにちは");
  EXPECT_GT(differences(before, board.memory()), 500u);
  drawString(board.state(), 50, 50, 0x5A, 0, "こんにちは");
  EXPECT_EQ(differences(before, board.memory()), 0u);

  // OR on 0x0F with 0xF0 gives 0xFF exactly where SET puts its intensity.
  TextBoard set(0x0F), ored(0x0F);
  for (TextBoard* b : {&set, &ored}) b->setFont({.height = 60, .face = "ＭＳ Ｐ明朝"});
  drawString(set.state(), 50, 50, 0xFF, 2, "こんにちは");
  drawString(ored.state(), 50, 50, 0xF0, 1, "こんにちは");
  size_t marked = 0;
  for (int y = 50; y < 110; ++y)
    for (int x = 50; x < 640; ++x) {
      ASSERT_EQ(ored.at(x, y) == 0xFF, set.at(x, y) == 0xFF) << x << "," << y;
      ASSERT_TRUE(ored.at(x, y) == 0xFF || ored.at(x, y) == 0x0F);
      marked += ored.at(x, y) == 0xFF;
    }
  EXPECT_GT(marked, 500u);
}

TEST(TextDraw, LinesLandWhereTheMemoryFormatPutsThem) {
  struct Case {
    uint8_t format;
    int y;
    std::vector<uint32_t> lineOffsets;  // memory offset of column 0 of each line of the box
  };
  const Case cases[] = {
      {0, 3, {3 * 1024, 4 * 1024, 5 * 1024}},
      {2, 3, {3 * 1024, 4 * 1024, 5 * 1024}},
      {4, 3, {0x40000 + 3 * 1024, 0x40000 + 4 * 1024, 0x40000 + 5 * 1024}},
      {6, 3, {0x40000 + 1024, 2 * 1024, 0x40000 + 2 * 1024}},
  };
  const FontChoice tiny{.height = 3, .face = "Arial"};
  for (const Case& c : cases) {
    TextBoard board(0);
    board.store().setReg(0, static_cast<uint8_t>(0x50 | c.format));
    board.setFont(tiny);
    const auto w = static_cast<uint32_t>(widthOf(tiny, U"M"));
    drawString(board.state(), 5, c.y, 9, 3, "M");
    size_t painted = 0;
    for (uint32_t offset : c.lineOffsets)
      for (uint32_t x = 5; x < 5 + w; ++x) painted += board.memory()[offset + x] == 9;
    EXPECT_EQ(painted, 3 * w) << "format " << int{c.format};
    EXPECT_EQ(differences(std::vector<uint8_t>(board::kWindowSize, 0), board.memory()), 3 * w);
    // The box's lines were announced to the driver as one bulk write before they were written.
    EXPECT_EQ(board.library().unannouncedChanges(std::vector<uint8_t>(board::kWindowSize, 0), board.memory()), 0u);
  }
}

TEST(TextDraw, CutAtTheRightEdgeAndTheLastLine) {
  TextBoard board(200);
  const FontChoice big{.height = 100, .face = "Arial"};
  board.setFont(big);
  ASSERT_GT(widthOf(big, U"WWWW"), 100);
  // Columns 600..639 of lines 450..511; the bytes past column 639 and the next page stay.
  drawString(board.state(), 600, 450, 1, 3, "WWWW");
  EXPECT_EQ(countNot(board, 600, 450, 40, 62, 1), 0u);
  EXPECT_EQ(differences(std::vector<uint8_t>(board::kWindowSize, 200), board.memory()), 40u * 62);

  // In a single-field format the field's 256 lines end the box.
  TextBoard field(200);
  field.store().setReg(0, 0x52);
  field.setFont(big);
  drawString(field.state(), 0, 250, 1, 3, "W");
  const auto w = static_cast<size_t>(widthOf(big, U"W"));
  EXPECT_EQ(differences(std::vector<uint8_t>(board::kWindowSize, 200), field.memory()), w * 6);
  EXPECT_EQ(field.memory()[255 * 1024], 1);
  for (TextBoard* cut : {&board, &field})
    EXPECT_EQ(cut->library().unannouncedChanges(std::vector<uint8_t>(board::kWindowSize, 200), cut->memory()), 0u);
}

TEST(TextDraw, RefusalsDrawNothing) {
  struct Case {
    const char* what;
    int x, y, type, height;
    uint8_t register0, register1;
    int32_t result, error;  // error 99: the preset value stays
  };
  const Case cases[] = {
      {"x = -1", -1, 50, 2, 40, 0x50, 0x80, 1, ErrOutsideFrame},
      {"y = -1", 50, -1, 2, 40, 0x50, 0x80, 1, ErrOutsideFrame},
      {"x = 640", 640, 50, 2, 40, 0x50, 0x80, 1, ErrOutsideFrame},
      {"y = 700", 50, 700, 2, 40, 0x50, 0x80, 1, ErrOutsideFrame},
      {"y = 640 in a field format", 50, 640, 2, 40, 0x52, 0x80, 1, ErrOutsideFrame},
      {"negative height", 50, 50, 2, -40, 0x50, 0x80, 1, ErrOutsideFrame},
      {"10-bit precision", 50, 50, 2, 40, 0x50, 0x90, 1, ErrTenBitMode},
      {"10-bit before position", -1, 50, 2, 40, 0x50, 0x90, 1, ErrTenBitMode},
      {"type 4", 50, 50, 4, 40, 0x50, 0x80, 0, 99},
      {"type -1", 50, 50, -1, 40, 0x50, 0x80, 0, 99},
      {"y = 300 below a field", 50, 300, 2, 40, 0x52, 0x80, 1, 99},
      {"y = 512 below the frame", 50, 512, 2, 40, 0x50, 0x80, 1, 99},
      {"record never set", 50, 50, 2, 0, 0x50, 0x80, 1, 99},
  };
  for (const Case& c : cases) {
    TextBoard board(200);
    board.store().setReg(0, c.register0);
    board.store().setReg(1, c.register1);
    if (c.height != 0) board.setFont({.height = c.height, .face = "Arial"});
    board.state().lastError = 99;
    EXPECT_EQ(drawString(board.state(), c.x, c.y, 255, c.type, "Text"), c.result) << c.what;
    EXPECT_EQ(board.state().lastError, c.error) << c.what;
    EXPECT_EQ(differences(std::vector<uint8_t>(board::kWindowSize, 200), board.memory()), 0u) << c.what;
  }
}

// Register 1, register 0, then register 0 once more for the cut at the last line. Should another
// program change the memory format between the two reads of register 0, the lines are placed by
// the format they were cut by: 100 lines from line 400 addressed as the odd field would reach
// memory lines 656-755, past the end of the page.
TEST(TextDraw, LinesFollowTheFormatTheyWereCutBy) {
  TextBoard board(200, CodePage::Utf8, false);
  const FontChoice big{.height = 100, .face = "Arial"};
  board.setFont(big);
  ScriptedPorts ports(*board.state().env.ports, board.state().frame.ioBase);
  ports.register0Script = {static_cast<uint8_t>(MemoryFormat::SeparateOdd),
                           static_cast<uint8_t>(MemoryFormat::Mix)};
  board.state().env.ports = &ports;
  ASSERT_EQ(drawString(board.state(), 0, 400, 1, 3, "W"), 1);
  const auto w = static_cast<size_t>(widthOf(big, U"W"));
  EXPECT_EQ(countNot(board, 0, 400, static_cast<int>(w), 100, 1), 0u) << "lines 400-499 of the Mix frame";
  EXPECT_EQ(differences(std::vector<uint8_t>(board::kWindowSize, 200), board.memory()), w * 100)
      << "nothing beyond the box";
  EXPECT_EQ(ports.registersRead, (std::vector<int>{1, 0, 0}));
}

TEST(TextDraw, ArialLeavesItsTwoBottomRowsEmptyAt199And200) {
  // "g|(" reaches the cell's last rows at these heights.
  for (int height : {198, 199, 200}) {
    for (const char* face : {"ARIAL", "arial"}) {
      TextBoard board(0);
      const FontChoice choice{.height = height, .face = face};
      board.setFont(choice);
      drawString(board.state(), 0, 0, 255, 2, "g|(");
      const int w = static_cast<int>(widthOf(choice, U"g|("));
      auto font = makeFont(choice);
      std::vector<uint8_t> alone = renderAlone(*font, U"g|(", w, height);
      size_t drawnInRows = countNot(board, 0, height - 2, w, 2, 0);
      size_t inkInRows = static_cast<size_t>(
          std::count_if(alone.end() - 2 * w, alone.end(), [](uint8_t p) { return p != 255; }));
      ASSERT_GT(inkInRows, 0u) << height;
      EXPECT_EQ(drawnInRows, height == 198 ? inkInRows : 0u) << face << " " << height;
      EXPECT_GT(countNot(board, 0, 0, w, height - 2, 0), 1000u);
    }
  }
}

TEST(Chdsp, CodesDrawTheirCharacters) {
  struct Case {
    CodePage page;
    int32_t code;
    const char* sameAs;  // the string in the code page that draws the same
  };
  const Case cases[] = {
      {CodePage::Utf8, 0x41, "A"},    {CodePage::Cp932, 0x41, "A"},   {CodePage::Cp932, 0x2422, "\x82\xA0"},
      {CodePage::Utf8, 0x2422, "あ"}, {CodePage::Utf8, 0x3441, "漢"},
  };
  for (const Case& c : cases) {
    TextBoard byCode(0, c.page), byString(0, c.page);
    for (TextBoard* b : {&byCode, &byString}) b->setFont({.height = 50, .face = "ＭＳ ゴシック"});
    EXPECT_EQ(drawCharacter(byCode.state(), 20, 20, 255, 2, c.code), 1);
    drawString(byString.state(), 20, 20, 255, 2, c.sameAs);
    EXPECT_GT(countNot(byCode, 20, 20, 60, 50, 0), 50u) << c.code;
    EXPECT_EQ(differences(snapshot(byString.memory()), byCode.memory()), 0u) << c.code;
  }
  // A code outside the JIS rows draws nothing and still answers 1.
  for (CodePage page : {CodePage::Utf8, CodePage::Cp932}) {
    TextBoard board(0, page);
    board.setFont({.height = 50, .face = "ＭＳ ゴシック"});
    EXPECT_EQ(drawCharacter(board.state(), 20, 20, 255, 3, 0x2080), 1);
    EXPECT_EQ(drawCharacter(board.state(), 20, 20, 255, 7, 0x2422), 1);
    EXPECT_EQ(countNot(board, 0, 0, 640, 512, 0), 0u);
  }
}

TEST(Chdsp, JisToShiftJis) {
  const std::pair<int32_t, uint16_t> cases[] = {
      {0x2422, 0x82A0}, {0x2121, 0x8140}, {0x2160, 0x8180},  {0x215F, 0x817E}, {0x3441, 0x8ABF},
      {0x7E7E, 0xEFFC}, {0x5D21, 0x9F40}, {0x5F21, 0xE040},  {0x6021, 0xE09F}, {0x2080, 0},
      {0x7F21, 0},      {0x2120, 0},      {0x12422, 0x82A0},
  };
  for (auto [jis, sjis] : cases) EXPECT_EQ(jisToShiftJis(jis), sjis) << std::hex << jis;
}

TEST(TextWalk, CharactersByCodePage) {
  struct Case {
    CodePage page;
    std::string_view text;
    std::u32string expected;
  };
  const Case cases[] = {
      {CodePage::Cp932,
       "A\x82\xA0"
       "B",
       U"AあB"},
      {CodePage::Cp932, "\xB1\x5C", U"ｱ\\"},     // half-width kana; 0x5C stays a backslash
      {CodePage::Cp932, "A\x82", U"A\uFFFD"},    // a lead byte at the end stands alone
      {CodePage::Cp932, "\x82\x20", U"\uFFFD"},  // a pair that holds no character
      {CodePage::Utf8, "aあ漢", U"aあ漢"},
      {CodePage::Utf8, "a\xE3\x81", U"a\uFFFD\uFFFD"},
      {CodePage::Utf8, "", U""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(textCharacters(c.text, c.page), std::vector<char32_t>(c.expected.begin(), c.expected.end()))
        << c.text;
}

// Counts the fonts made, passing every call on.
class CountingRasterizer : public platform::FontRasterizer {
 public:
  std::unique_ptr<platform::Font> createFont(const platform::FontRequest& request) override {
    ++made;
    lastFace = request.faceName;
    return testRasterizer().createFont(request);
  }
  int made = 0;
  std::string lastFace;
};

TEST(TextFont, MadeAgainOnlyWhenTheRecordChanges) {
  TextBoard board(0, CodePage::Cp932);
  CountingRasterizer counting;
  textState(board.state()).rasterizer = &counting;
  const FontChoice gothic{.height = 30, .face = "ＭＳ ゴシック"};
  for (int i = 0; i < 3; ++i) {
    board.setFont(gothic);
    drawString(board.state(), 0, 0, 255, 2, "A");
  }
  EXPECT_EQ(counting.made, 1);
  // The face name reaches the rasteriser converted from the code page.
  EXPECT_EQ(counting.lastFace, "ＭＳ ゴシック");
  board.setFont({.height = 31, .face = "ＭＳ ゴシック"});
  drawString(board.state(), 0, 0, 255, 2, "A");
  board.setFont(gothic);
  drawString(board.state(), 0, 0, 255, 2, "A");
  EXPECT_EQ(counting.made, 3);
  // Nothing to draw: no font is made.
  drawString(board.state(), 0, 0, 255, 2, "");
  board.setFont({.height = 0, .face = "Arial"});
  drawString(board.state(), 0, 0, 255, 2, "A");
  EXPECT_EQ(counting.made, 3);
}

}  // namespace
}  // namespace tessel::test
