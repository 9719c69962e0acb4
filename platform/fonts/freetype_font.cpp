// Glyph loading, widths and bilevel drawing on FreeType.
#include "platform/fonts/freetype_font.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

namespace tessel::platform {
namespace {

// The cell height a height of 0 stands for.
constexpr int32_t kDefaultCellHeight = 16;
// Past this em size FreeType's 26.6 arithmetic overflows; such a font is refused.
constexpr double kLargestEm = 30000;
// The slant of a made-up italic: x += 0.2126 y (16.16 fixed point), about 12 degrees.
constexpr FT_Fixed kObliqueShear = 0x0366A;
// A cache of widths per font, emptied when it grows past this many characters; the record of
// which font draws a character the face lacks is kept the same way.
constexpr size_t kWidthCacheLimit = 4096;
// Fallback faces one font opens at most.
constexpr size_t kFallbackFaceLimit = 8;

int32_t roundPixels(double value) { return static_cast<int32_t>(std::lround(value)); }

}  // namespace

std::unique_ptr<FreetypeFont> FreetypeFont::open(FT_Library library, const MatchedFace& matched,
                                                 const FontRequest& request) {
  FT_Face face = nullptr;
  if (FT_New_Face(library, matched.file.c_str(), matched.index, &face) != 0) return nullptr;
  std::unique_ptr<FreetypeFont> font(new FreetypeFont(face));
  font->outline_ = FT_IS_SCALABLE(face);
  font->synthesiseItalic_ = request.italic && !matched.italic && font->outline_;
  font->synthesiseBold_ = requestedWeight(request) >= 600 && !matched.bold && font->outline_;
  // Outlines are hinted for a bilevel target and always drawn from the outline, so that the
  // widths and the pixels come from the same shapes at every size.
  font->loadFlags_ = font->outline_ ? FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_MONO;
  return font;
}

std::unique_ptr<FreetypeFont> FreetypeFont::create(FT_Library library, const MatchedFace& matched,
                                                   const FontRequest& request, FontMatcher* fallbackMatcher) {
  std::unique_ptr<FreetypeFont> font = open(library, matched, request);
  if (!font || !font->setSize(request)) return nullptr;
  font->underline_ = request.underline;
  font->strikeOut_ = request.strikeOut;
  // Fallback faces are sized to this font's em, which a bitmap face does not have.
  if (font->outline_ && fallbackMatcher != nullptr) {
    font->library_ = library;
    font->fallbackMatcher_ = fallbackMatcher;
    font->request_ = request;
  }
  return font;
}

FreetypeFont::~FreetypeFont() { FT_Done_Face(face_); }

bool FreetypeFont::setSize(const FontRequest& request) {
  if (!outline_) {
    // A bitmap face offers fixed sizes: take the one nearest the cell height asked for.
    if (face_->num_fixed_sizes <= 0) return false;
    int32_t want = request.height == 0 ? kDefaultCellHeight : std::abs(request.height);
    int best = 0;
    for (int i = 1; i < face_->num_fixed_sizes; ++i)
      if (std::abs(face_->available_sizes[i].height - want) <
          std::abs(face_->available_sizes[best].height - want))
        best = i;
    if (FT_Select_Size(face_, best) != 0) return false;
    ascent_ = static_cast<int32_t>(face_->size->metrics.ascender >> 6);
    descent_ = static_cast<int32_t>(-face_->size->metrics.descender >> 6);
    return true;
  }

  // The cell of a face is usWinAscent + usWinDescent of its OS/2 table; faces without one use
  // their horizontal header.
  double unitsPerEm = face_->units_per_EM;
  double cellAscent = face_->ascender;
  double cellDescent = -face_->descender;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
  if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    cellAscent = os2->usWinAscent;
    cellDescent = os2->usWinDescent;
  }
  if (unitsPerEm <= 0 || cellAscent + cellDescent <= 0) return false;

  double em = request.height > 0   ? request.height * unitsPerEm / (cellAscent + cellDescent)
              : request.height < 0 ? -static_cast<double>(request.height)
                                   : kDefaultCellHeight * unitsPerEm / (cellAscent + cellDescent);
  // A width asks for the face's average character width to become that many pixels.
  double emWidth = em;
  if (request.width != 0 && os2 != nullptr && os2->version != 0xFFFF && os2->xAvgCharWidth > 0)
    emWidth = std::abs(request.width) * unitsPerEm / os2->xAvgCharWidth;
  if (!setEm(em, emWidth)) return false;
  ascent_ = roundPixels(cellAscent * scale_);
  // A cell height asked for is the cell exactly, whatever the rounding of its two parts.
  descent_ = request.height > 0 ? request.height - ascent_ : roundPixels(cellDescent * scale_);
  return true;
}

bool FreetypeFont::setEm(double em, double emWidth) {
  if (em > kLargestEm || emWidth > kLargestEm || face_->units_per_EM == 0) return false;
  if (FT_Set_Char_Size(face_, std::max<FT_F26Dot6>(1, std::lround(emWidth * 64)),
                       std::max<FT_F26Dot6>(1, std::lround(em * 64)), 72, 72) != 0)
    return false;
  em_ = em;
  emWidth_ = emWidth;
  scale_ = em / face_->units_per_EM;
  boldStrength_ = std::max<FT_Pos>(64, std::lround(em * 64 / 24) & ~FT_Pos{63});
  return true;
}

FreetypeFont& FreetypeFont::fontFor(char32_t character) {
  if (fallbackMatcher_ == nullptr || FT_Get_Char_Index(face_, character) != 0) return *this;
  auto it = fallbackOf_.find(character);
  if (it == fallbackOf_.end()) {
    if (fallbackOf_.size() >= kWidthCacheLimit) fallbackOf_.clear();
    it = fallbackOf_.emplace(character, findFallback(character)).first;
  }
  return it->second != nullptr ? *it->second : *this;
}

FreetypeFont* FreetypeFont::findFallback(char32_t character) {
  std::optional<MatchedFace> matched = fallbackMatcher_->matchCovering(request_, character);
  if (!matched) return nullptr;
  auto known = std::find_if(fallbacks_.begin(), fallbacks_.end(), [&](const Fallback& f) {
    return f.file == matched->file && f.index == matched->index;
  });
  if (known == fallbacks_.end()) {
    // Each fallback face stays open with the font; a text that reaches for many faces keeps
    // the first few and shows missing-glyph boxes for the rest.
    if (fallbacks_.size() >= kFallbackFaceLimit) return nullptr;
    // The same em as this font, so the text keeps one size; weight and slant are made up as
    // for this face; the glyphs are drawn on this font's baseline.
    std::unique_ptr<FreetypeFont> font = open(library_, *matched, request_);
    if (font && (!font->outline_ || !font->setEm(em_, emWidth_))) font.reset();
    known = fallbacks_.insert(fallbacks_.end(), Fallback{matched->file, matched->index, std::move(font)});
  }
  FreetypeFont* font = known->font.get();
  return font != nullptr && FT_Get_Char_Index(font->face_, character) != 0 ? font : nullptr;
}

bool FreetypeFont::renderGlyph(char32_t character) {
  FT_UInt index = FT_Get_Char_Index(face_, character);
  if (FT_Load_Glyph(face_, index, loadFlags_) != 0) return false;
  FT_GlyphSlot slot = face_->glyph;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (synthesiseBold_) {
      FT_Outline_EmboldenXY(&slot->outline, boldStrength_, 0);
      slot->advance.x += boldStrength_;
    }
    if (synthesiseItalic_) {
      FT_Matrix shear{0x10000, kObliqueShear, 0, 0x10000};
      FT_Outline_Transform(&slot->outline, &shear);
    }
  }
  return FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) == 0;
}

CharWidths FreetypeFont::widths(char32_t character) {
  if (auto it = widthCache_.find(character); it != widthCache_.end()) return it->second;
  CharWidths w;
  FreetypeFont& font = fontFor(character);
  if (font.renderGlyph(character)) {
    FT_GlyphSlot slot = font.face_->glyph;
    w.advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
    if (slot->bitmap.width > 0 && slot->bitmap.rows > 0) {
      w.a = slot->bitmap_left;
      w.b = static_cast<int32_t>(slot->bitmap.width);
    }
    w.c = w.advance - w.a - w.b;
  }
  if (widthCache_.size() >= kWidthCacheLimit) widthCache_.clear();
  widthCache_.emplace(character, w);
  return w;
}

void FreetypeFont::fillRows(GreyBitmap& target, int32_t top, int32_t rows, int32_t width) {
  int32_t from = std::max(0, top);
  int32_t to = std::min(target.height, top + rows);
  int32_t columns = std::min(target.width, width);
  for (int32_t y = from; y < to && columns > 0; ++y)
    std::memset(target.pixels + static_cast<size_t>(y) * target.stride, 0, static_cast<size_t>(columns));
}

void FreetypeFont::draw(std::span<const char32_t> text, GreyBitmap& target) {
  int64_t pen = 0;
  for (char32_t character : text) {
    const CharWidths w = widths(character);
    // A glyph whose black box starts at or past the right edge leaves nothing in the target; one
    // placed past the edge may still reach back into it with a negative A width.
    FreetypeFont& font = fontFor(character);
    if (pen + w.a < target.width && font.renderGlyph(character)) {
      const FT_GlyphSlot slot = font.face_->glyph;
      const FT_Bitmap& bitmap = slot->bitmap;
      int64_t left = pen + slot->bitmap_left;
      int64_t top = int64_t{ascent_} - slot->bitmap_top;
      for (unsigned row = 0; row < bitmap.rows; ++row) {
        int64_t y = top + row;
        if (y < 0 || y >= target.height) continue;
        const uint8_t* bits = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
        uint8_t* line = target.pixels + y * target.stride;
        const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
        for (unsigned column = 0; column < bitmap.width; ++column) {
          // Eight empty pixels of a bilevel row at once.
          if (mono && (column & 7) == 0 && bits[column >> 3] == 0) {
            column += 7;
            continue;
          }
          const int64_t x = left + column;
          if (x < 0 || x >= target.width) continue;
          const bool ink = mono ? (bits[column >> 3] & (0x80 >> (column & 7))) != 0 : bits[column] >= 128;
          if (ink) line[x] = 0;
        }
      }
    }
    pen += w.advance;
  }

  int64_t extent = 0;
  for (char32_t character : text) extent += widths(character).advance;
  auto extentWidth = static_cast<int32_t>(std::min<int64_t>(extent, target.width));
  if (outline_ && (underline_ || strikeOut_)) {
    // Both strokes come from the face's own metrics, at least one pixel thick.
    if (underline_) {
      int32_t thickness = std::max(1, roundPixels(face_->underline_thickness * scale_));
      int32_t centre = ascent_ - roundPixels(face_->underline_position * scale_);
      // At small sizes the rounded position can fall below the cell, where nothing is drawn:
      // the stroke then rests on the cell's last row.
      int32_t top = std::min(centre - thickness / 2, ascent_ + descent_ - thickness);
      fillRows(target, top, thickness, extentWidth);
    }
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
    if (strikeOut_ && os2 != nullptr && os2->version != 0xFFFF) {
      int32_t thickness = std::max(1, roundPixels(os2->yStrikeoutSize * scale_));
      fillRows(target, ascent_ - roundPixels(os2->yStrikeoutPosition * scale_), thickness, extentWidth);
    }
  }
}

}  // namespace tessel::platform
