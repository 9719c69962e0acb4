// The text dialog's values.
#include "apps/letterdemo/text_settings.h"

#include <cstdlib>

#include "apps/letterdemo/texts.h"

namespace tessel::apps::letterdemo {

std::string fitCodePage(std::string_view text, size_t bufferSize, platform::CodePage page) {
  return std::string(text.substr(0, platform::fittingLength(page, text, bufferSize - 1)));
}

TextSettings defaultSettings(const tools::MessageCatalogue& texts, platform::CodePage page) {
  TextSettings s;
  s.text = fitCodePage(platform::fromUtf8(texts.text(text::kDefaultText), page), kTextBufferSize, page);
  // The numbers are read as "%d" reads them; the texts hold plain decimals.
  s.x = static_cast<uint32_t>(std::atoi(texts.text(text::kDefaultX)));
  s.y = static_cast<uint32_t>(std::atoi(texts.text(text::kDefaultY)));
  s.size = static_cast<uint32_t>(std::atoi(texts.text(text::kDefaultSize)));
  s.italic = std::atoi(texts.text(text::kDefaultItalic)) != 0;
  s.faceName = fitCodePage(platform::fromUtf8(texts.text(text::kDefaultFace), page), kFaceBufferSize, page);
  return s;
}

uint32_t readNumberField(std::string_view field) {
  size_t at = 0;
  while (at < field.size() && field[at] == ' ') ++at;
  uint64_t value = 0;
  size_t digits = 0;
  for (; at < field.size() && field[at] >= '0' && field[at] <= '9'; ++at, ++digits) {
    value = value * 10 + static_cast<uint64_t>(field[at] - '0');
    if (value > UINT32_MAX) return 0;
  }
  while (at < field.size() && field[at] == ' ') ++at;
  return digits > 0 && at == field.size() ? static_cast<uint32_t>(value) : 0;
}

DialogFields fieldsOf(const TextSettings& s, platform::CodePage page) {
  return {platform::toUtf8(s.text, page),     std::to_string(s.x),    std::to_string(s.y),
          platform::toUtf8(s.faceName, page), std::to_string(s.size), s.italic};
}

TextSettings settingsOf(const DialogFields& f, platform::CodePage page) {
  TextSettings s;
  s.text = fitCodePage(platform::fromUtf8(f.text, page), kTextBufferSize, page);
  s.x = readNumberField(f.x);
  s.y = readNumberField(f.y);
  s.faceName = fitCodePage(platform::fromUtf8(f.faceName, page), kFaceBufferSize, page);
  s.size = readNumberField(f.size);
  s.italic = f.italic;
  return s;
}

platform::FontRecordBytes fontRecordOf(const TextSettings& s, platform::CodePage page) {
  namespace at = platform::font_record;
  platform::FontRecordBytes record{};
  platform::writeRecordInt(record, at::kHeight, static_cast<int32_t>(s.size));
  platform::writeRecordInt(record, at::kWeight, 400);
  record[at::kItalic] = s.italic ? 1 : 0;
  record[at::kCharSet] = 1;
  platform::setRecordFaceName(record, s.faceName, page);
  return record;
}

std::vector<uint8_t> greyLevels(int numColors) {
  int count = numColors < 0 ? 256 : numColors / 2;
  std::vector<uint8_t> levels;
  for (int i = 0; i < count; ++i) levels.push_back(static_cast<uint8_t>((i * 25599 / count) / 100));
  return levels;
}

}  // namespace tessel::apps::letterdemo
