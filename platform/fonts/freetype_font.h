// A font on one FreeType face, sized so that a positive height is the cell height of the face's
// OS/2 metrics, with bold and italic made from the outline when the face has neither. Characters
// the face lacks come from a fallback face of the same kind, at the same em, on this baseline.
#pragma once

#include <ft2build.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>
#include FT_FREETYPE_H

#include "platform/font_rasterizer.h"
#include "platform/fonts/font_matcher.h"

namespace tessel::platform {

class FreetypeFont : public Font {
 public:
  // Null when the face cannot be opened or sized. Without a matcher, a character the face lacks
  // is drawn as the face's missing-glyph box.
  static std::unique_ptr<FreetypeFont> create(FT_Library library, const MatchedFace& face,
                                              const FontRequest& request, FontMatcher* fallbackMatcher);
  ~FreetypeFont() override;

  bool isOutline() const override { return outline_; }
  CharWidths widths(char32_t character) override;
  void draw(std::span<const char32_t> text, GreyBitmap& target) override;

  // The cell: baseline at row ascent(), ascent + descent rows in all.
  int32_t ascent() const { return ascent_; }
  int32_t descent() const { return descent_; }

 private:
  struct Fallback {
    std::string file;
    int index = 0;
    std::unique_ptr<FreetypeFont> font;  // null when the face could not be opened or sized
  };

  explicit FreetypeFont(FT_Face face) : face_(face) {}
  static std::unique_ptr<FreetypeFont> open(FT_Library library, const MatchedFace& matched,
                                            const FontRequest& request);
  bool setSize(const FontRequest& request);
  bool setEm(double em, double emWidth);
  // This font, or the fallback font whose face holds the character.
  FreetypeFont& fontFor(char32_t character);
  FreetypeFont* findFallback(char32_t character);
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
  double em_ = 0;       // pixels
  double emWidth_ = 0;  // pixels
  std::unordered_map<char32_t, CharWidths> widthCache_;

  // Fallback: the matcher and request it is chosen by, the faces opened so far, and the font
  // each character looked up is drawn with (null: this one).
  FT_Library library_ = nullptr;
  FontMatcher* fallbackMatcher_ = nullptr;
  FontRequest request_;
  std::vector<Fallback> fallbacks_;
  std::unordered_map<char32_t, FreetypeFont*> fallbackOf_;
};

}  // namespace tessel::platform
