// Line reading of the script tools, as text-mode input: a carriage return before a line feed is
// part of the line end.
#include "tools/common/script_reader.h"

#include "tools/common/print.h"

namespace tessel::tools {

bool ScriptReader::nextLine(std::string& line) {
  line.clear();
  if (std::feof(input_) || std::ferror(input_)) return false;
  if (prompt_) {
    printText(">");
    flushOutput();
  }
  while (line.size() < kScriptLineBufferSize - 1) {
    int c = std::getc(input_);
    if (c == EOF) break;
    if (c == '\r') {
      int next = std::getc(input_);
      if (next == '\n') {
        c = '\n';
      } else if (next != EOF) {
        std::ungetc(next, input_);
      }
    }
    line.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  if (line.empty()) return false;
  line.resize(trimLineEnd(line).size());
  return true;
}

std::string_view trimLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\n'))
    line.remove_suffix(1);
  return line;
}

std::string_view skipBlanks(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  return line;
}

}  // namespace tessel::tools
