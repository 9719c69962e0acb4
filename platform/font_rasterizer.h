// Font rasteriser seam: fonts chosen from a font request, their character widths, and strings
// drawn bilevel into an 8-bit bitmap. The system's rasteriser lives in a module that is loaded on
// first use, so that the library itself links nothing but the C and C++ runtimes.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace tessel::platform {

// What the font record asks for; the face name already in UTF-8.
struct FontRequest {
  int32_t height = 0;  // > 0: cell height (ascent + descent) in pixels; < 0: em size; 0: default
  int32_t width = 0;   // average character width in pixels, 0 for the face's own proportions
  int32_t weight = 0;  // 0 default (400), else 1 .. 1000
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  uint8_t charSet = 0;  // 128 asks for a face that holds Japanese
  std::string faceName;
};

// Widths of one character in pixels. For an outline font: a is the space before the glyph's
// black box, b the box's width, c the space after it (negative when the glyph overhangs), and
// a + b + c the advance. Other fonts know only their advance.
struct CharWidths {
  int32_t a = 0;
  int32_t b = 0;
  int32_t c = 0;
  int32_t advance = 0;
};

// An 8-bit bitmap the font draws into: 0 is black, 255 white; rows of `stride` bytes.
struct GreyBitmap {
  uint8_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
};

class Font {
 public:
  virtual ~Font() = default;
  // True for outline fonts, whose widths come as A + B + C.
  virtual bool isOutline() const = 0;
  virtual CharWidths widths(char32_t character) = 0;
  // Draws the string in black with its cell's top-left corner at (0, 0): each glyph at the pen
  // position, the pen moving by the advance; underline and strike-out over the advances. Every
  // pixel outside `target` is cut away; pixels the glyphs do not cover are left as they are.
  virtual void draw(std::span<const char32_t> text, GreyBitmap& target) = 0;
};

class FontRasterizer {
 public:
  virtual ~FontRasterizer() = default;
  // Null when no face at all can be found or loaded.
  virtual std::unique_ptr<Font> createFont(const FontRequest& request) = 0;
};

// The system's rasteriser, loaded from the font module beside the library on the first call;
// null when the module cannot be loaded. It stays loaded for the life of the process.
FontRasterizer* systemFontRasterizer();

// The font module; its entry gives a FontRasterizer*.
inline constexpr const char* kFontModuleName = "libtessel_fonts.so";

}  // namespace tessel::platform
