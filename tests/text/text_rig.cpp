// Text test rig.
#include "tests/text/text_rig.h"

#include <gtest/gtest.h>

#include <cstring>

#include "board/board_facts.h"
#include "lib/draw/text_draw.h"
#include "platform/fonts/freetype_rasterizer.h"

namespace tessel::test {

platform::FontRasterizer& testRasterizer() {
  static std::unique_ptr<platform::FontRasterizer> rasterizer =
      platform::createFreetypeRasterizer(TESSEL_TEST_FONTS_CONFIG);
  // A null rasteriser marks the test failed and aborts the process, because every caller
  // dereferences the result and the static is never built again.
  if (!rasterizer) {
    ADD_FAILURE() << "no rasteriser on " << TESSEL_TEST_FONTS_CONFIG;
    std::abort();
  }
  return *rasterizer;
}

platform::FontRecordBytes fontRecord(const FontChoice& choice, platform::CodePage page) {
  namespace at = platform::font_record;
  // The record starts zeroed, so every field not written here stays zero, as do the bytes after a
  // face name shorter than 31 bytes.
  platform::FontRecordBytes record{};
  platform::writeRecordInt(record, at::kHeight, choice.height);
  platform::writeRecordInt(record, at::kWeight, choice.weight);
  record[at::kItalic] = choice.italic;
  record[at::kUnderline] = choice.underline;
  record[at::kCharSet] = 1;
  // The face is converted to the board's code page, so a Cp932 board is handed the bytes its
  // library will decode back.
  std::string face = platform::fromUtf8(choice.face, page);
  std::memcpy(record.data() + at::kFaceName, face.data(), std::min<size_t>(face.size(), 31));
  return record;
}

std::unique_ptr<platform::Font> makeFont(const FontChoice& choice) {
  // Both the record and its reading use UTF-8, so fonts made here bypass any board's code page.
  return testRasterizer().createFont(fontRequestOf(fontRecord(choice), platform::CodePage::Utf8));
}

std::vector<uint8_t> renderAlone(platform::Font& font, std::u32string_view text, int32_t width,
                                 int32_t height) {
  // Starting white means any value other than 255 counts as ink; the row stride equals the width.
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height, 255);
  platform::GreyBitmap bitmap{pixels.data(), width, height, width};
  font.draw(std::span<const char32_t>(text.data(), text.size()), bitmap);
  return pixels;
}

TextBoard::TextBoard(uint8_t fill, platform::CodePage page, bool platformIsNt)
    : library_(store_, platformIsNt) {
  library_.bind();
  // 0x50 is the Mix format and 0x80 the 8-bit precision that drawing accepts.
  store_.setReg(0, 0x50);
  store_.setReg(1, 0x80);
  std::memset(store_.frame(), fill, board::kWindowSize);
  TextState& text = textState(state());
  text.rasterizer = &testRasterizer();
  text.codePage = page;
}

void TextBoard::setFont(const FontChoice& choice) {
  platform::FontRecordBytes record = fontRecord(choice, textState(state()).codePage);
  setTextFont(state(), record.data());
}

std::vector<uint8_t> snapshot(const uint8_t* memory) { return {memory, memory + board::kWindowSize}; }

size_t differences(const std::vector<uint8_t>& a, const uint8_t* b) {
  size_t count = 0;
  // Only the length of `a` is walked, so `b` must hold at least as many bytes.
  for (size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
  return count;
}

}  // namespace tessel::test
