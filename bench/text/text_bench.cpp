// strdsp of ten Japanese characters at a 100-pixel cell, beside FreeType alone rendering the same
// glyphs, bilevel, into a bitmap (rows for bench/run.sh's table). At 100 pixels the string is wider than the
// frame: strdsp renders only what reaches the frame, so the references are both all ten glyphs and the
// visible ones. The string is drawn twice: in a Japanese face, and in Arial, whose face lacks every one of
// the characters, so that all ten come from its fallback face.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/draw/bench_board.h"
#include "bench/support/compare.h"
#include "lib/draw/text_draw.h"
#include "lib/draw/text_state.h"
#include "platform/fonts/font_matcher.h"
#include "platform/fonts/freetype_rasterizer.h"

namespace tessel::bench {
namespace {

const char* const kText = "日本語の文字を描画する";  // ten characters
const std::u32string kCharacters = U"日本語の文字を描画する";
constexpr int32_t kHeight = 100;

platform::FontRecordBytes benchRecord(const char* face) {
  platform::FontRecordBytes record{};
  platform::writeRecordInt(record, platform::font_record::kHeight, kHeight);
  platform::writeRecordInt(record, platform::font_record::kWeight, 400);
  record[platform::font_record::kCharSet] = 1;
  std::memcpy(record.data() + platform::font_record::kFaceName, face,
              std::min<size_t>(std::strlen(face), 31));
  return record;
}

LibraryState& textBoard() {
  static LibraryState& state = []() -> LibraryState& {
    LibraryState& s = boundState();
    // Never destroyed: the process's library state keeps a font of it until the very end.
    static platform::FontRasterizer* rasterizer =
        platform::createFreetypeRasterizer(TESSEL_BENCH_FONTS_CONFIG).release();
    if (!rasterizer) throw std::runtime_error("no font rasteriser");
    TextState& text = textState(s);
    text.rasterizer = rasterizer;
    text.codePage = platform::CodePage::Utf8;
    return s;
  }();
  return state;
}

platform::MatchedFace matchedFace(platform::FontMatcher& matcher, const char* name) {
  platform::FontRequest request;
  request.faceName = name;
  auto face = matcher.match(request);
  if (!face) throw std::runtime_error("no face");
  return *face;
}

// FreeType by itself on the face the kit chooses for `glyphFace`, sized to the em the kit gives
// `cellFace` (the face whose cell the text takes).
struct PlainFreetype {
  PlainFreetype(const char* glyphFace, const char* cellFace) {
    auto matcher = platform::FontMatcher::create(TESSEL_BENCH_FONTS_CONFIG);
    if (!matcher || FT_Init_FreeType(&library) != 0) throw std::runtime_error("no FreeType");
    platform::MatchedFace glyphs = matchedFace(*matcher, glyphFace);
    platform::MatchedFace cell = matchedFace(*matcher, cellFace);
    FT_Face cellFt = nullptr;
    if (FT_New_Face(library, glyphs.file.c_str(), glyphs.index, &ft) != 0 ||
        FT_New_Face(library, cell.file.c_str(), cell.index, &cellFt) != 0)
      throw std::runtime_error("no face");
    // The same em as the kit's font: the cell of the OS/2 table made kHeight pixels high.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(cellFt, FT_SFNT_OS2));
    const double emPixels =
        kHeight * static_cast<double>(cellFt->units_per_EM) / (os2->usWinAscent + os2->usWinDescent);
    baseline = static_cast<int32_t>(std::lround(os2->usWinAscent * emPixels / cellFt->units_per_EM));
    FT_Done_Face(cellFt);
    FT_Set_Char_Size(ft, 0, std::lround(emPixels * 64), 72, 72);
  }
  ~PlainFreetype() {
    FT_Done_Face(ft);
    FT_Done_FreeType(library);
  }

  // Renders the first `count` characters into an 8-bit bitmap of `width` x kHeight.
  void render(size_t count, std::vector<uint8_t>& bitmap, int32_t width) {
    std::memset(bitmap.data(), 255, bitmap.size());
    int32_t pen = 0;
    for (size_t i = 0; i < count; ++i) {
      if (FT_Load_Char(ft, kCharacters[i], FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) != 0) continue;
      if (FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_MONO) != 0) continue;
      const FT_Bitmap& b = ft->glyph->bitmap;
      for (unsigned row = 0; row < b.rows; ++row) {
        int32_t y = baseline - ft->glyph->bitmap_top + static_cast<int32_t>(row);
        if (y < 0 || y >= kHeight) continue;
        for (unsigned column = 0; column < b.width; ++column) {
          int32_t x = pen + ft->glyph->bitmap_left + static_cast<int32_t>(column);
          if (x >= 0 && x < width && (b.buffer[row * b.pitch + (column >> 3)] & (0x80 >> (column & 7))))
            bitmap[static_cast<size_t>(y) * width + x] = 0;
        }
      }
      pen += static_cast<int32_t>(ft->glyph->advance.x >> 6);
    }
  }

  FT_Library library = nullptr;
  FT_Face ft = nullptr;
  int32_t baseline = 0;
};

constexpr const char* kJapaneseFace = "ＭＳ Ｐ明朝";
constexpr const char* kArialFallback = "ＭＳ Ｐゴシック";

PlainFreetype& plain(const char* face) {
  static PlainFreetype mincho(kJapaneseFace, kJapaneseFace);
  static PlainFreetype gothicInArial(kArialFallback, "Arial");
  return face == kJapaneseFace ? mincho : gothicInArial;
}

// The characters whose pen position starts inside the frame's 640 columns.
size_t visibleGlyphs(PlainFreetype& p) {
  size_t visible = 0;
  for (int32_t pen = 0; visible < 10 && pen < 640; ++visible) {
    FT_Load_Char(p.ft, kCharacters[visible], FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO);
    pen += static_cast<int32_t>(p.ft->glyph->advance.x >> 6);
  }
  return visible;
}

// strdsp beside FreeType rendering all ten glyphs, and the visible ones only.
void strdspRows(const char* face, const char* label) {
  LibraryState& s = textBoard();
  const platform::FontRecordBytes record = benchRecord(face);
  auto ours = [&] {
    // As the text tool does: the record handed over before every string.
    setTextFont(s, record.data());
    drawString(s, 0, 100, 255, 2, kText);
  };
  PlainFreetype& p = plain(face);
  std::vector<uint8_t> all(static_cast<size_t>(1000) * kHeight), visible(static_cast<size_t>(640) * kHeight);
  const size_t shown = visibleGlyphs(p);
  const std::string operation = std::string("strdsp 10 chars 100 px, ") + label;
  compare({operation, "FreeType alone, all 10 glyphs", 0}, ours, [&] { p.render(10, all, 1000); });
  compare({operation, "FreeType alone, the " + std::to_string(shown) + " visible glyphs", 0}, ours,
          [&] { p.render(shown, visible, 640); });
}

// Every string in a font not made before: face choice, opening the faces and, for Arial, finding
// the fallback face of each character, on top of the drawing.
void newFontRow(const char* face, const char* label) {
  LibraryState& s = textBoard();
  platform::FontRecordBytes records[2] = {benchRecord(face), benchRecord(face)};
  platform::writeRecordInt(records[1], platform::font_record::kHeight, kHeight - 1);
  int next = 0;
  compare({std::string("strdsp in a new font, ") + label, "", 0},
          [&] {
            setTextFont(s, records[next].data());
            next ^= 1;
            drawString(s, 0, 100, 255, 2, kText);
          },
          {});
}

}  // namespace
}  // namespace tessel::bench

int main() {
  using namespace tessel::bench;
  checkPinned("text_bench");
  strdspRows(kJapaneseFace, "Japanese face");
  strdspRows("Arial", "Arial (fallback glyphs)");
  newFontRow(kJapaneseFace, "Japanese face");
  newFontRow("Arial", "Arial (fallback glyphs)");
  return 0;
}
