// The fill tool's interpreter. The tool tests no range: the library clips and refuses.
#include "tools/grabpaint/fill_interpreter.h"

#include <cstdio>
#include <optional>

#include "lib/tessel.h"
#include "tools/common/print.h"
#include "tools/common/script_reader.h"
#include "tools/common/setting_pattern.h"
#include "tools/grabpaint/texts.h"

namespace tessel::tools::grabpaint {

LineResult runFillLine(std::string_view line, FillSettings& s) {
  struct Setting {
    const char* name;
    int32_t FillSettings::*field;
  };
  static constexpr Setting kSettings[] = {{"x", &FillSettings::x}, {"y", &FillSettings::y},
                                          {"w", &FillSettings::w}, {"h", &FillSettings::h},
                                          {"i", &FillSettings::i}, {"m", &FillSettings::m}};
  for (const Setting& setting : kSettings) {
    if (std::optional<int32_t> value = matchSetting(line, setting.name)) {
      s.*setting.field = *value;
      return LineResult::Continue;
    }
  }
  std::string_view command = skipBlanks(line);
  if (command == "help") {
    printText(kCommandList);
  } else if (command == "fill") {
    ::grabpaint(s.x, s.y, s.w, s.h, s.i, s.m);
  } else if (command == "list") {
    char text[200];
    std::snprintf(text, sizeof text, "x:%d\ny:%d\nw:%d\nh:%d\ni:%d\nm:%d\n", s.x, s.y, s.w, s.h, s.i, s.m);
    printText(text);
  } else if (command == "quit") {
    return LineResult::Quit;
  } else if (!command.empty()) {
    printText("error.\n");
  }
  return LineResult::Continue;
}

}  // namespace tessel::tools::grabpaint
