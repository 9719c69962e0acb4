// The fill tool's command language: setting lines for the rectangle, intensity and combine mode,
// and the commands help, fill, list and quit.
#pragma once

#include <cstdint>
#include <string_view>

namespace tessel::tools::grabpaint {

struct FillSettings {
  int32_t x = 0;
  int32_t y = 0;
  int32_t w = 640;
  int32_t h = 512;
  int32_t i = 0;  // intensity; the library uses its low 8 bits
  int32_t m = 2;  // combine mode: 0 XOR, 1 OR, 2 SET
};

enum class LineResult { Continue, Quit };

// Works one trimmed line: a setting changes `settings`; "fill" calls the library; the rest prints.
LineResult runFillLine(std::string_view line, FillSettings& settings);

}  // namespace tessel::tools::grabpaint
