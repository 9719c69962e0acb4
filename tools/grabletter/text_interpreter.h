// The text tool's command language: setting lines for the font, position, intensity, combine
// mode and string, and the commands help, textout, list and quit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/code_page.h"
#include "platform/font_record.h"

namespace tessel::tools::grabletter {

struct TextSettings {
  // Starts at the tool's defaults, its texts in the code page `page`.
  explicit TextSettings(platform::CodePage page);

  platform::CodePage codePage;
  platform::FontRecordBytes font{};  // height, weight, italic, underline, character set 1, face
  int32_t x = 50;
  int32_t y = 50;
  int32_t intensity = 255;
  int32_t mode = 2;  // 0 XOR, 1 OR, 2 SET, 3 box fill
  std::string text;  // in the code page
};

enum class LineResult { Continue, Quit };

// Works one trimmed line: a setting changes `settings`; "textout" hands the record and the string
// to the library; the rest prints.
LineResult runTextLine(std::string_view line, TextSettings& settings);

}  // namespace tessel::tools::grabletter
