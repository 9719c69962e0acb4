// The FreeType rasteriser: face choice through the kit's configuration, the cell height, the
// widths, and bilevel drawing with made-up italic, bold and the face's own underline.
#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H

#include <algorithm>

#include "lib/draw/text_draw.h"
#include "platform/fonts/font_matcher.h"
#include "tests/text/text_rig.h"

namespace tessel::test {
namespace {

std::string familyOfFile(const std::string& file, int index) {
  FT_Library library = nullptr;
  FT_Init_FreeType(&library);
  FT_Face face = nullptr;
  std::string family = FT_New_Face(library, file.c_str(), index, &face) == 0 ? face->family_name : "(none)";
  if (face != nullptr) FT_Done_Face(face);
  FT_Done_FreeType(library);
  return family;
}

// Columns of `pixels` (width x height) that hold ink, as [first, last]; {-1, -1} when none.
std::pair<int, int> inkColumns(const std::vector<uint8_t>& pixels, int width, int fromRow, int toRow) {
  int first = -1, last = -1;
  for (int y = fromRow; y < toRow; ++y)
    for (int x = 0; x < width; ++x)
      if (pixels[static_cast<size_t>(y) * width + x] != 255) {
        if (first < 0 || x < first) first = x;
        last = std::max(last, x);
      }
  return {first, last};
}

size_t inkCount(const std::vector<uint8_t>& pixels) {
  return static_cast<size_t>(std::count_if(pixels.begin(), pixels.end(), [](uint8_t p) { return p != 255; }));
}

TEST(FontChoice, FaceNamesMapToTheKitsFaces) {
  std::unique_ptr<platform::FontMatcher> matcher = platform::FontMatcher::create(TESSEL_TEST_FONTS_CONFIG);
  ASSERT_TRUE(matcher);
  struct Case {
    const char* name;
    const char* family;
  };
  const Case cases[] = {
      {"ＭＳ 明朝", "IPAMincho"},
      {"ＭＳ Ｐ明朝", "IPAPMincho"},
      {"ＭＳ ゴシック", "IPAGothic"},
      {"ＭＳ Ｐゴシック", "IPAPGothic"},
      {"MS Mincho", "IPAMincho"},
      {"MS PMincho", "IPAPMincho"},
      {"ms gothic", "IPAGothic"},
      {"MS PGothic", "IPAPGothic"},
      {"ARIAL", "Liberation Sans"},
      {"Times New Roman", "Liberation Serif"},
      {"Courier New", "Liberation Mono"},
      // Names that match nothing fall back to a face of their kind.
      {"ＨＧ明朝Ｅ", "IPAPMincho"},
      {"Some Mincho", "IPAPMincho"},
      {"Old Serif Book", "IPAPMincho"},
      {"ＨＧゴシックＥ", "IPAPGothic"},
      {"No Such Face At All", "IPAPGothic"},
      {"", "IPAPGothic"},
  };
  for (const Case& c : cases) {
    platform::FontRequest request;
    request.faceName = c.name;
    std::optional<platform::MatchedFace> face = matcher->match(request);
    ASSERT_TRUE(face) << c.name;
    EXPECT_EQ(familyOfFile(face->file, face->index), c.family) << c.name;
  }
}

TEST(FontChoice, MissingConfigurationGivesNoRasteriser) {
  EXPECT_EQ(platform::FontMatcher::create("/nonexistent/tessel-fonts.conf"), nullptr);
}

TEST(FontSize, PositiveHeightIsTheCellNegativeTheEm) {
  // IPA Mincho's full-width characters advance by one em; its cell is about 1.1 em.
  auto cell = makeFont({.height = 100, .face = "ＭＳ 明朝"});
  auto em = makeFont({.height = -91, .face = "ＭＳ 明朝"});
  ASSERT_TRUE(cell && em);
  int32_t cellEm = cell->widths(U'あ').advance;
  EXPECT_GE(cellEm, 89);
  EXPECT_LE(cellEm, 93);
  EXPECT_EQ(em->widths(U'あ').advance, 91);
}

TEST(FontWidths, OutlineWidthsDescribeTheDrawnGlyph) {
  for (std::string_view face : {"Arial", "ＭＳ Ｐ明朝", "Courier New"}) {
    auto font = makeFont({.height = 50, .face = face, .italic = 1});
    ASSERT_TRUE(font && font->isOutline());
    // Drawn after two spaces, so that a negative A width stays inside the bitmap: the ink lies
    // within the B columns that start A columns after the pen.
    const int32_t pen = 2 * font->widths(U' ').advance;
    for (char32_t c : std::u32string_view(U"Afj ,W|あ漢")) {
      platform::CharWidths w = font->widths(c);
      EXPECT_EQ(w.a + w.b + w.c, w.advance) << face << " " << static_cast<uint32_t>(c);
      EXPECT_GT(w.advance, 0);
      const std::u32string text{U' ', U' ', c};
      auto [first, last] = inkColumns(renderAlone(*font, text, 200, 50), 200, 0, 50);
      if (first < 0) continue;  // a blank glyph
      EXPECT_GE(first, pen + w.a) << face << " " << static_cast<uint32_t>(c);
      EXPECT_LE(last, pen + w.a + w.b - 1) << face << " " << static_cast<uint32_t>(c);
    }
  }
}

TEST(FontWidths, TextWidthKeepsTheLastOverhangInside) {
  // An italic f leans past its advance: its C width is negative.
  auto font = makeFont({.height = 80, .face = "Times New Roman", .italic = 1});
  ASSERT_TRUE(font);
  const std::u32string text = U"ff";
  platform::CharWidths last = font->widths(U'f');
  ASSERT_LT(last.c, 0);
  const int64_t advances = 2 * int64_t{last.advance};
  const int64_t width = textWidth(*font, text);
  EXPECT_EQ(width, advances - last.c);

  // Drawn into a bitmap twice as wide, the ink ends inside the text width and reaches past the
  // advances: without the overhang the box would cut the glyph.
  const int wide = static_cast<int>(2 * width);
  std::vector<uint8_t> pixels = renderAlone(*font, text, wide, 80);
  auto [first, lastInk] = inkColumns(pixels, wide, 0, 80);
  EXPECT_LT(lastInk, width);
  EXPECT_GE(lastInk, advances);
}

TEST(FontDrawing, IsBilevel) {
  auto font = makeFont({.height = 64, .face = "ＭＳ Ｐ明朝"});
  ASSERT_TRUE(font);
  std::vector<uint8_t> pixels = renderAlone(*font, U"こんにちは abc", 500, 64);
  EXPECT_GT(inkCount(pixels), 500u);
  EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint8_t p) { return p == 0 || p == 255; }));
}

TEST(FontDrawing, ANarrowTargetHoldsTheLeftPartOfTheFullDrawing) {
  // Text cut at the frame's right edge: an italic j leans back left of its pen position, so it
  // reaches into a target that ends before it starts.
  for (std::string_view face : {"Times New Roman", "ＭＳ Ｐ明朝"}) {
    auto font = makeFont({.height = 80, .face = face, .italic = 1});
    ASSERT_TRUE(font);
    const std::u32string text = U"fjj";
    ASSERT_LT(font->widths(U'j').a, 0) << face;
    const auto full = static_cast<int>(textWidth(*font, text));
    std::vector<uint8_t> whole = renderAlone(*font, text, full, 80);
    for (int width = 1; width < full; ++width) {
      std::vector<uint8_t> cut = renderAlone(*font, text, width, 80);
      size_t differing = 0;
      for (int y = 0; y < 80; ++y)
        for (int x = 0; x < width; ++x)
          differing += cut[static_cast<size_t>(y) * width + x] != whole[static_cast<size_t>(y) * full + x];
      EXPECT_EQ(differing, 0u) << face << " width " << width;
    }
  }
}

TEST(FontDrawing, ItalicWithoutAnItalicFaceSlantsTheOutline) {
  // The IPA faces have no italic: the upright glyph is slanted, so its top leans to the right
  // while the advance stays.
  auto upright = makeFont({.height = 100, .face = "ＭＳ Ｐ明朝"});
  auto slanted = makeFont({.height = 100, .face = "ＭＳ Ｐ明朝", .italic = 1});
  ASSERT_TRUE(upright && slanted);
  EXPECT_EQ(upright->widths(U'l').advance, slanted->widths(U'l').advance);
  std::vector<uint8_t> a = renderAlone(*upright, U"l", 100, 100);
  std::vector<uint8_t> b = renderAlone(*slanted, U"l", 100, 100);
  auto topA = inkColumns(a, 100, 0, 40), topB = inkColumns(b, 100, 0, 40);
  auto footA = inkColumns(a, 100, 60, 100), footB = inkColumns(b, 100, 60, 100);
  ASSERT_GE(topA.first, 0);
  EXPECT_GT(topB.first - footB.first, topA.first - footA.first + 5);
}

TEST(FontDrawing, BoldWithoutABoldFaceThickensTheOutline) {
  auto regular = makeFont({.height = 60, .face = "ＭＳ ゴシック"});
  auto bold = makeFont({.height = 60, .face = "ＭＳ ゴシック", .weight = 700});
  ASSERT_TRUE(regular && bold);
  EXPECT_GT(inkCount(renderAlone(*bold, U"漢字", 200, 60)),
            inkCount(renderAlone(*regular, U"漢字", 200, 60)) * 6 / 5);
}

TEST(FontDrawing, UnderlineRunsUnderTheWholeTextBelowTheBaseline) {
  auto plain = makeFont({.height = 60, .face = "Arial"});
  auto underlined = makeFont({.height = 60, .face = "Arial", .underline = 1});
  ASSERT_TRUE(plain && underlined);
  const std::u32string text = U"a b";
  int32_t extent = 0;
  for (char32_t c : text) extent += plain->widths(c).advance;
  auto fullRows = [&](const std::vector<uint8_t>& pixels) {
    std::vector<int> rows;
    for (int y = 0; y < 60; ++y)
      if (std::all_of(pixels.begin() + y * 200, pixels.begin() + y * 200 + extent,
                      [](uint8_t p) { return p == 0; }))
        rows.push_back(y);
    return rows;
  };
  EXPECT_TRUE(fullRows(renderAlone(*plain, text, 200, 60)).empty());
  std::vector<int> rows = fullRows(renderAlone(*underlined, text, 200, 60));
  ASSERT_FALSE(rows.empty());
  // Liberation Sans at a 60-pixel cell: baseline near row 49, the underline a few rows below.
  EXPECT_GT(rows.front(), 49);
  EXPECT_LT(rows.back(), 60);
}

TEST(FontDrawing, UnderlineStaysInsideTheCellAtEverySize) {
  for (std::string_view face : {"ＭＳ 明朝", "ＭＳ Ｐゴシック", "Arial", "Times New Roman", "Courier New"}) {
    for (int32_t height = 6; height <= 40; ++height) {
      auto font = makeFont({.height = height, .face = face, .underline = 1});
      ASSERT_TRUE(font);
      // Blanks carry no ink of their own: every ink pixel is the underline's.
      const std::u32string text = U"    ";
      const int32_t extent = 4 * font->widths(U' ').advance;
      std::vector<uint8_t> pixels = renderAlone(*font, text, extent, height);
      bool fullRow = false;
      for (int32_t y = 0; y < height; ++y)
        fullRow |= std::all_of(pixels.begin() + y * extent, pixels.begin() + (y + 1) * extent,
                               [](uint8_t p) { return p == 0; });
      EXPECT_TRUE(fullRow) << face << " at " << height;
    }
  }
}

}  // namespace
}  // namespace tessel::test
