// What tesselctl prints: text in the user's code page (Shift-JIS under a Shift-JIS locale, else
// UTF-8), messages on standard error as "tesselctl: ...". JSON is always UTF-8.
#pragma once

#include <string_view>

namespace tessel::tools::ctl {

void printOut(std::string_view utf8);
void printError(std::string_view utf8);  // "tesselctl: " + text + "\n"

}  // namespace tessel::tools::ctl
