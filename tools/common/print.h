// Everything a console tool prints: converted from the UTF-8 source texts into the user's code
// page, and written to standard output (never standard error).
#pragma once

#include <string>
#include <string_view>

#include "tools/common/tool.h"

namespace tessel::tools {

// Writes `utf8` converted to the user's code page, at once: nothing waits in a buffer, so a prompt
// shows before the tool waits for a key or a line.
void printText(std::string_view utf8);

// One catalogue message as "caption: text\n". Caption 0 is the tool's FileDescription. The text is
// the catalogue's format filled printf-style; a text longer than its 199-byte buffer (in the
// code page) is not printed. Returns the characters printed, or -1.
int printMessage(const Tool& tool, int caption, int message, ...);

// The usage screen: banner, description, synopsis and option list (and the command list of the
// script tools).
void printUsage(const Tool& tool);

// `name` with the ASCII letters alone changed; every other byte stays as it is.
std::string asciiUpper(std::string_view name);
std::string asciiLower(std::string_view name);

}  // namespace tessel::tools
