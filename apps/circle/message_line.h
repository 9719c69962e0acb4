// What a message of the demo writes to standard error beside its message box.
#pragma once

#include <string>
#include <string_view>

#include "platform/code_page.h"

namespace circle {

// "caption: text\n" in the code page, the text's own line feeds kept.
std::string messageLine(std::string_view caption, std::string_view text, tessel::platform::CodePage page);

// Writes messageLine in the user's code page to standard error.
void printMessageLine(std::string_view caption, std::string_view text);

}  // namespace circle
