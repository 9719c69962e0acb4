// The text tool's interpreter. Ranges are not tested here: the library refuses what it cannot draw.
#include "tools/grabletter/text_interpreter.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <span>

#include "lib/tessel.h"
#include "tools/common/descriptor_io.h"
#include "tools/common/print.h"
#include "tools/common/script_reader.h"
#include "tools/common/setting_pattern.h"
#include "tools/grabletter/texts.h"

namespace tessel::tools::grabletter {
namespace {

namespace at = platform::font_record;

constexpr size_t kStringCapacity = 200;
constexpr uint8_t kDefaultCharSet = 1;

// The numeric settings, tried in this order; the font fields live in the record.
enum class Field { Height, Weight, Italic, Underline, X, Y, Intensity, Mode };
struct NumberSetting {
  const char* name;
  Field field;
};
constexpr NumberSetting kFontSettings[] = {{"height", Field::Height},
                                           {"weight", Field::Weight},
                                           {"italic", Field::Italic},
                                           {"underline", Field::Underline}};
constexpr NumberSetting kPlaceSettings[] = {
    {"x", Field::X}, {"y", Field::Y}, {"inten", Field::Intensity}, {"mode", Field::Mode}};

void store(TextSettings& s, Field field, int32_t value) {
  switch (field) {
    case Field::Height:
      platform::writeRecordInt(s.font, at::kHeight, value);
      break;
    case Field::Weight:
      platform::writeRecordInt(s.font, at::kWeight, value);
      break;
    case Field::Italic:
      s.font[at::kItalic] = static_cast<uint8_t>(value);
      break;
    case Field::Underline:
      s.font[at::kUnderline] = static_cast<uint8_t>(value);
      break;
    case Field::X:
      s.x = value;
      break;
    case Field::Y:
      s.y = value;
      break;
    case Field::Intensity:
      s.intensity = value;
      break;
    case Field::Mode:
      s.mode = value;
      break;
  }
}

bool matchNumbers(std::string_view line, TextSettings& s, std::span<const NumberSetting> settings) {
  for (const NumberSetting& setting : settings) {
    if (std::optional<int32_t> value = matchSetting(line, setting.name)) {
      store(s, setting.field, *value);
      return true;
    }
  }
  return false;
}

// The list output holds the face name and string as they are, in the code page, so it is
// written as bytes rather than converted from UTF-8.
void printList(const TextSettings& s) {
  char numbers[200];
  std::snprintf(numbers, sizeof numbers, "height:%d\nweight:%d\nitalic:%d\nunderline:%d\nfacename:",
                platform::readRecordInt(s.font, at::kHeight), platform::readRecordInt(s.font, at::kWeight),
                s.font[at::kItalic], s.font[at::kUnderline]);
  std::string out = numbers;
  out += platform::recordFaceName(s.font);
  std::snprintf(numbers, sizeof numbers, "\nx:%d\ny:%d\ninten:%d\nmode:%d\nstring:", s.x, s.y, s.intensity,
                s.mode);
  out += numbers;
  out += s.text;
  out += '\n';
  writeAll(kStandardOutput, out);
}

}  // namespace

TextSettings::TextSettings(platform::CodePage page) : codePage(page) {
  platform::writeRecordInt(font, at::kHeight, 100);
  platform::writeRecordInt(font, at::kWeight, 400);
  font[at::kCharSet] = kDefaultCharSet;
  platform::setRecordFaceName(font, platform::fromUtf8("ＭＳ Ｐ明朝", page), page);
  text = platform::fromUtf8("こんにちは", page);
}

LineResult runTextLine(std::string_view line, TextSettings& s) {
  if (matchNumbers(line, s, kFontSettings)) return LineResult::Continue;
  if (std::optional<std::string> face = matchKeyword(line, "facename", kStringCapacity)) {
    platform::setRecordFaceName(s.font, *face, s.codePage);
    return LineResult::Continue;
  }
  if (matchNumbers(line, s, kPlaceSettings)) return LineResult::Continue;
  if (std::optional<std::string> text = matchKeyword(line, "string", kStringCapacity - 1)) {
    s.text = *text;
    return LineResult::Continue;
  }

  std::string_view command = skipBlanks(line);
  if (command == "help") {
    printText(kCommandList);
  } else if (command == "textout") {
    // The record goes to the library anew for every string; the library keeps its font while
    // the record stays the same.
    setdspfont(s.font.data());
    strdsp(s.x, s.y, s.intensity, s.mode, s.text.c_str());
  } else if (command == "list") {
    printList(s);
  } else if (command == "quit") {
    return LineResult::Quit;
  } else if (!command.empty()) {
    printText("error.\n");
  }
  return LineResult::Continue;
}

}  // namespace tessel::tools::grabletter
