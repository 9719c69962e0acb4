// Scanning the launcher's command line.
#include "apps/grabcontrol/command_line.h"

#include <limits>

namespace tessel::apps::grabcontrol {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "%d" at the start of `text`: none when no digit follows the optional blanks and sign.
std::optional<int32_t> readNumber(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && isSpace(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  if (at >= text.size() || !isDigit(text[at])) return std::nullopt;
  int64_t value = 0;
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  for (; at < text.size() && isDigit(text[at]); ++at) value = std::min(value * 10 + (text[at] - '0'), kLimit);
  value = negative ? -value : std::min<int64_t>(value, std::numeric_limits<int32_t>::max());
  return static_cast<int32_t>(value);
}

}  // namespace

std::string joinArguments(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return line;
}

std::vector<Option> scanCommandLine(std::string_view line) {
  std::vector<Option> options;
  for (size_t at = 0; at < line.size(); ++at) {
    if (line[at] != '-' && line[at] != '/') continue;
    ++at;
    char letter = at < line.size() ? line[at] : '\0';
    if (letter == '?') {
      options.push_back({OptionKind::Usage, std::nullopt});
    } else if (letter == 'H' || letter == 'h') {
      options.push_back({OptionKind::Version, std::nullopt});
    } else if (letter == 'I' || letter == 'i') {
      options.push_back({OptionKind::BoardIndex, readNumber(line.substr(at + 1))});
    } else {
      options.push_back({OptionKind::Wrong, std::nullopt});
    }
  }
  return options;
}

}  // namespace tessel::apps::grabcontrol
