// The standard-error copy of the demo's messages.
#include "apps/circle/message_line.h"

#include <cstdio>

namespace circle {

std::string messageLine(std::string_view caption, std::string_view text, tessel::platform::CodePage page) {
  std::string line(caption);
  line += ": ";
  line += text;
  line += '\n';
  return tessel::platform::fromUtf8(line, page);
}

void printMessageLine(std::string_view caption, std::string_view text) {
  const std::string line = messageLine(caption, text, tessel::platform::userCodePage());
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace circle
