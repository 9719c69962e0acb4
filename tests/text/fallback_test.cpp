// Characters the chosen face lacks: taken from a face of the same kind at the same em, on the
// chosen face's baseline, with widths from the glyph drawn; Latin text and characters no face
// holds stay as the chosen face alone draws them.
#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H

#include <algorithm>

#include "lib/draw/text_draw.h"
#include "platform/fonts/font_matcher.h"
#include "platform/fonts/freetype_font.h"
#include "tests/text/text_rig.h"

namespace tessel::test {
namespace {

// A private-use character of the last plane, which no installed face holds.
constexpr char32_t kNowhere = 0x10FFFD;

std::string familyOf(const platform::MatchedFace& face) {
  FT_Library library = nullptr;
  FT_Init_FreeType(&library);
  FT_Face ft = nullptr;
  std::string family =
      FT_New_Face(library, face.file.c_str(), face.index, &ft) == 0 ? ft->family_name : "(none)";
  if (ft != nullptr) FT_Done_Face(ft);
  FT_Done_FreeType(library);
  return family;
}

int firstInkRow(const std::vector<uint8_t>& pixels, int width) {
  auto it = std::find_if(pixels.begin(), pixels.end(), [](uint8_t p) { return p != 255; });
  return it == pixels.end() ? -1 : static_cast<int>((it - pixels.begin()) / width);
}

platform::FreetypeFont& freetype(platform::Font& font) { return dynamic_cast<platform::FreetypeFont&>(font); }

TEST(FallbackChoice, AFaceOfTheSameKindThatHoldsTheCharacter) {
  std::unique_ptr<platform::FontMatcher> matcher = platform::FontMatcher::create(TESSEL_TEST_FONTS_CONFIG);
  ASSERT_TRUE(matcher);
  struct Case {
    const char* name;
    char32_t character;
    const char* family;  // null: no fallback
  };
  const Case cases[] = {
      {"Arial", U'あ', "IPAPGothic"},
      {"Arial", U'漢', "IPAPGothic"},
      {"Times New Roman", U'あ', "IPAPMincho"},
      {"Courier New", U'あ', "IPAGothic"},  // the fixed-pitch gothic beside the fixed-pitch face
      {"No Such Face At All", U'あ', "IPAPGothic"},
      {"Arial", kNowhere, nullptr},
      {"Times New Roman", kNowhere, nullptr},
  };
  for (const Case& c : cases) {
    platform::FontRequest request;
    request.faceName = c.name;
    std::optional<platform::MatchedFace> face = matcher->matchCovering(request, c.character);
    if (c.family == nullptr) {
      EXPECT_FALSE(face) << c.name << " " << familyOf(*face);
      continue;
    }
    ASSERT_TRUE(face) << c.name;
    EXPECT_EQ(familyOf(*face), c.family) << c.name;
  }
}

TEST(FallbackGlyphs, SameGlyphsAndWidthsAsTheFallbackFaceOnTheChosenBaseline) {
  // A negative height is the em: the fallback face by its own name at that em draws the same
  // glyphs, its baseline at its own ascent instead of the chosen face's.
  struct Case {
    std::string_view face;
    std::string_view fallback;
    int32_t weight;
    uint8_t italic;
  };
  const Case cases[] = {
      {"Arial", "ＭＳ Ｐゴシック", 400, 0},       {"Arial", "ＭＳ Ｐゴシック", 700, 1},
      {"Times New Roman", "ＭＳ Ｐ明朝", 400, 0}, {"Times New Roman", "ＭＳ Ｐ明朝", 700, 1},
      {"Courier New", "ＭＳ ゴシック", 400, 0},
  };
  const std::u32string text = U"こんにちは漢字";
  constexpr int kEm = 80, kWidth = 700, kRows = 120;
  for (const Case& c : cases) {
    auto chosen = makeFont({.height = -kEm, .face = c.face, .weight = c.weight, .italic = c.italic});
    auto fallback = makeFont({.height = -kEm, .face = c.fallback, .weight = c.weight, .italic = c.italic});
    ASSERT_TRUE(chosen && fallback);
    for (char32_t character : text) {
      platform::CharWidths a = chosen->widths(character), b = fallback->widths(character);
      EXPECT_EQ(std::tie(a.a, a.b, a.c, a.advance), std::tie(b.a, b.b, b.c, b.advance))
          << c.face << " " << static_cast<uint32_t>(character);
    }
    std::vector<uint8_t> drawn = renderAlone(*chosen, text, kWidth, kRows);
    std::vector<uint8_t> alone = renderAlone(*fallback, text, kWidth, kRows);
    const int shift = freetype(*chosen).ascent() - freetype(*fallback).ascent();
    ASSERT_GE(firstInkRow(alone, kWidth), 0);
    EXPECT_EQ(firstInkRow(drawn, kWidth) - firstInkRow(alone, kWidth), shift) << c.face;
    size_t differing = 0;
    for (int y = std::max(0, shift); y < std::min(kRows, kRows + shift); ++y)
      for (int x = 0; x < kWidth; ++x)
        differing +=
            drawn[static_cast<size_t>(y) * kWidth + x] != alone[static_cast<size_t>(y - shift) * kWidth + x];
    EXPECT_EQ(differing, 0u) << c.face << " weight " << c.weight << " italic " << int{c.italic};
  }
}

TEST(FallbackGlyphs, TextTheFaceHoldsOrNoFaceHoldsIsDrawnAsTheFaceAlone) {
  // The same face opened without a fallback matcher is the font as it was before fallback.
  std::unique_ptr<platform::FontMatcher> matcher = platform::FontMatcher::create(TESSEL_TEST_FONTS_CONFIG);
  ASSERT_TRUE(matcher);
  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  const std::u32string text = std::u32string(U"Tessel Wave 1234 jiffy ") + kNowhere + U"!";
  for (std::string_view face : {"Arial", "Times New Roman", "Courier New"}) {
    for (uint8_t italic : {0, 1}) {
      const FontChoice choice{.height = 60, .face = face, .italic = italic};
      platform::FontRequest request = fontRequestOf(fontRecord(choice), platform::CodePage::Utf8);
      std::optional<platform::MatchedFace> matched = matcher->match(request);
      ASSERT_TRUE(matched);
      auto alone = platform::FreetypeFont::create(library, *matched, request, nullptr);
      auto font = makeFont(choice);
      ASSERT_TRUE(alone && font);
      for (char32_t character : text) {
        platform::CharWidths a = font->widths(character), b = alone->widths(character);
        EXPECT_EQ(std::tie(a.a, a.b, a.c, a.advance), std::tie(b.a, b.b, b.c, b.advance))
            << face << " " << static_cast<uint32_t>(character);
      }
      // The missing-glyph box of the face itself.
      EXPECT_GT(font->widths(kNowhere).b, 0) << face;
      const auto width = static_cast<int32_t>(textWidth(*font, text));
      EXPECT_EQ(renderAlone(*font, text, width, 60), renderAlone(*alone, text, width, 60)) << face;
    }
  }
  FT_Done_FreeType(library);
}

TEST(FallbackDrawing, JapaneseInArialInksEveryCellOfItsWidth) {
  TextBoard board(0);
  const FontChoice choice{.height = 100, .face = "Arial"};
  board.setFont(choice);
  auto font = makeFont(choice);
  ASSERT_TRUE(font);
  const std::u32string text = U"こんにちは";
  // The width rule on the fallback glyphs' widths, and the glyphs inside them.
  int64_t sum = 0;
  for (char32_t character : text) {
    platform::CharWidths w = font->widths(character);
    EXPECT_EQ(w.a + w.b + w.c, w.advance);
    EXPECT_GT(w.b, 30) << static_cast<uint32_t>(character);
    sum += w.a + w.b + w.c;
  }
  sum -= std::min(0, font->widths(text.back()).c);
  ASSERT_EQ(textWidth(*font, text), sum);

  ASSERT_EQ(drawString(board.state(), 20, 30, 255, 2, "こんにちは"), 1);
  // Each cell holds ink inside its glyph's box only, and no two cells are alike, as they would
  // be if each held the missing-glyph box.
  std::vector<std::vector<uint8_t>> cells;
  int32_t pen = 20;
  for (char32_t character : text) {
    platform::CharWidths w = font->widths(character);
    size_t ink = 0, outside = 0;
    std::vector<uint8_t>& cell = cells.emplace_back();
    for (int y = 30; y < 130; ++y)
      for (int x = pen; x < pen + w.advance; ++x) {
        const bool isInk = board.at(x, y) == 255;
        cell.push_back(isInk);
        ink += isInk;
        outside += isInk && (x < pen + w.a || x >= pen + w.a + w.b);
      }
    EXPECT_GT(ink, 300u) << static_cast<uint32_t>(character);
    EXPECT_EQ(outside, 0u) << static_cast<uint32_t>(character);
    pen += w.advance;
  }
  for (size_t i = 0; i < cells.size(); ++i)
    for (size_t j = i + 1; j < cells.size(); ++j) EXPECT_NE(cells[i], cells[j]) << i << " " << j;
  // Box fill covers the text width exactly.
  TextBoard box(0);
  box.setFont(choice);
  drawString(box.state(), 20, 30, 9, 3, "こんにちは");
  int filled = 0;
  while (box.at(20 + filled, 30) == 9) ++filled;
  EXPECT_EQ(filled, sum);
}

TEST(FallbackDrawing, MixedTextKeepsItsLatinPartAndInksEveryJapaneseCell) {
  const FontChoice choice{.height = 60, .face = "Times New Roman"};
  auto font = makeFont(choice);
  ASSERT_TRUE(font);
  TextBoard mixed(0), latin(0);
  mixed.setFont(choice);
  latin.setFont(choice);
  drawString(mixed.state(), 10, 10, 255, 2, "Tessel こんにちは");
  drawString(latin.state(), 10, 10, 255, 2, "Tessel ");
  const auto latinWidth = static_cast<int>(textWidth(*font, std::u32string_view(U"Tessel ")));
  for (int y = 10; y < 70; ++y)
    for (int x = 10; x < 10 + latinWidth; ++x) ASSERT_EQ(mixed.at(x, y), latin.at(x, y)) << x << "," << y;
  int32_t pen = 10 + latinWidth;
  for (char32_t character : std::u32string_view(U"こんにちは")) {
    const int32_t advance = font->widths(character).advance;
    size_t ink = 0;
    for (int y = 10; y < 70; ++y)
      for (int x = pen; x < pen + advance; ++x) ink += mixed.at(x, y) == 255;
    EXPECT_GT(ink, 100u) << static_cast<uint32_t>(character);
    pen += advance;
  }
}

}  // namespace
}  // namespace tessel::test
