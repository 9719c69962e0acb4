// A font on one FreeType face, sized so that a positive height is the cell height of the face's
// OS/2 metrics, with bold and italic made from the outline when the face has neither.
#pragma once

#include <ft2build.h>

#include <memory>
#include <unordered_map>
#include FT_FREETYPE_H

#include "platform/font_rasterizer.h"
#include "platform/fonts/font_matcher.h"

namespace tessel::platform {

class FreetypeFont : public Font {
 public:
  // Null when the face cannot be opened or sized.
  static std::unique_ptr<FreetypeFont> create(FT_Library library, const MatchedFace& face,
                                              const FontRequest& request);
  ~FreetypeFont() override;

  bool isOutline() const override { return outline_; }
  CharWidths widths(char32_t character) override;
  void draw(std::span<const char32_t> text, GreyBitmap& target) override;

  // The cell: baseline at row ascent(), ascent + descent rows in all.
  int32_t ascent() const { return ascent_; }
  int32_t descent() const { return descent_; }

 private:
  explicit FreetypeFont(FT_Face face) : face_(face) {}
  bool setSize(const FontRequest& request);
  // Loads, shapes and renders the character's glyph into the face's slot.
  bool renderGlyph(char32_t character);
  void fillRows(GreyBitmap& target, int32_t top, int32_t rows, int32_t width);

  FT_Face face_;
  bool outline_ = false;
  bool synthesiseBold_ = false;
  bool synthesiseItalic_ = false;
  bool underline_ = false;
  bool strikeOut_ = false;
  FT_Int32 loadFlags_ = 0;
  FT_Pos boldStrength_ = 0;  // 26.6 pixels
  double scale_ = 0;         // pixels per font unit
  int32_t ascent_ = 0;
  int32_t descent_ = 0;
  std::unordered_map<char32_t, CharWidths> widthCache_;
};

}  // namespace tessel::platform
