// Text state and the font cache.
#include "lib/draw/text_state.h"

namespace tessel {

TextState& textState(LibraryState& s) {
  if (!s.text) s.text = std::make_shared<TextState>();
  return *s.text;
}

platform::FontRequest fontRequestOf(const platform::FontRecordBytes& record, platform::CodePage page) {
  namespace at = platform::font_record;
  platform::FontRequest request;
  request.height = platform::readRecordInt(record, at::kHeight);
  request.width = platform::readRecordInt(record, at::kWidth);
  request.weight = platform::readRecordInt(record, at::kWeight);
  request.italic = record[at::kItalic] != 0;
  request.underline = record[at::kUnderline] != 0;
  request.strikeOut = record[at::kStrikeOut] != 0;
  request.charSet = record[at::kCharSet];
  request.faceName = platform::toUtf8(platform::recordFaceName(record), page);
  return request;
}

platform::Font* currentFont(LibraryState& s) {
  TextState& text = textState(s);
  // The tools hand the record over before every string, mostly unchanged: making a font means
  // a face search and opening its file, so it is done only when the record changed.
  if (text.fontTried && text.fontMadeFrom == s.fontRecord) return text.font.get();
  if (text.rasterizer == nullptr) text.rasterizer = platform::systemFontRasterizer();
  text.font.reset();
  if (text.rasterizer != nullptr)
    text.font = text.rasterizer->createFont(fontRequestOf(s.fontRecord, text.codePage));
  text.fontMadeFrom = s.fontRecord;
  text.fontTried = true;
  return text.font.get();
}

}  // namespace tessel
