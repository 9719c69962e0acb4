// Test rig of text drawing: the FreeType rasteriser on the build tree's font configuration, font
// records, and a bound simulated board whose library state draws with that rasteriser.
#pragma once

#include <string_view>

#include "lib/core/library_state.h"
#include "lib/draw/text_state.h"
#include "platform/code_page.h"
#include "platform/font_rasterizer.h"
#include "platform/font_record.h"
#include "tests/support/sim_fixture.h"

namespace tessel::test {

// Made once per process; the test fails at once when the configuration or FreeType is missing.
platform::FontRasterizer& testRasterizer();

struct FontChoice {
  int32_t height = 40;
  std::string_view face = "Arial";  // UTF-8
  int32_t weight = 400;
  uint8_t italic = 0;
  uint8_t underline = 0;
};
platform::FontRecordBytes fontRecord(const FontChoice& choice,
                                     platform::CodePage page = platform::CodePage::Utf8);
std::unique_ptr<platform::Font> makeFont(const FontChoice& choice);

// The string rendered by the font alone, black on white, into a bitmap of width x height.
std::vector<uint8_t> renderAlone(platform::Font& font, std::u32string_view text, int32_t width,
                                 int32_t height);

// Board 0 of a private store, bound on the path chosen, in 8-bit precision and the Mix format,
// its whole 2 MB of frame memory set to `fill`; text drawn on code page `page` with the test
// rasteriser.
class TextBoard {
 public:
  explicit TextBoard(uint8_t fill = 200, platform::CodePage page = platform::CodePage::Utf8,
                     bool platformIsNt = true);
  LibraryState& state() { return library_.state(); }
  SimStore& store() { return store_; }
  SimLibrary& library() { return library_; }
  uint8_t* memory() { return store_.frame(); }
  // Pixel (x, y) in the Mix format.
  uint8_t& at(int32_t x, int32_t y) { return store_.frame()[x + 1024 * y]; }
  void setFont(const FontChoice& choice);

 private:
  SimStore store_;
  SimLibrary library_;
};

// Count of bytes of the 2 MB window that differ between two snapshots.
size_t differences(const std::vector<uint8_t>& a, const uint8_t* b);
std::vector<uint8_t> snapshot(const uint8_t* memory);

}  // namespace tessel::test
