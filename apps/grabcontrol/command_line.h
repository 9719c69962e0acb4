// The launcher's command line: the text after the program name, scanned one character at a time.
// Options begin with "-" or "/"; everything else is passed over, so "/h/i1" holds two options
// and the digits of "/i 3" are read by the option, then skipped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessel::apps::grabcontrol {

enum class OptionKind {
  Usage,       // "?"
  Version,     // "H" or "h"
  BoardIndex,  // "I" or "i", with the number that follows, if any
  Wrong,       // any other letter, or none
};

struct Option {
  OptionKind kind;
  std::optional<int32_t> number;  // BoardIndex: the number read, none when none could be read

  bool operator==(const Option&) const = default;
};

// The program's arguments joined with single blanks: the command line as one text.
std::string joinArguments(int argc, char** argv);

// Every option of the line, in order. A board number is read as scanf's "%d" reads it (leading
// white space, a sign, decimal digits); a value beyond the 32-bit range stands at the nearest end.
std::vector<Option> scanCommandLine(std::string_view line);

}  // namespace tessel::apps::grabcontrol
