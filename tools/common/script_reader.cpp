// Line reading of the script tools, as text-mode input: a carriage return before a line feed is
// part of the line end.
#include "tools/common/script_reader.h"

#include "tools/common/print.h"

namespace tessel::tools {

bool ScriptReader::nextLine(std::string& line) {
  line.clear();
  if (input_.ended() || input_.failed()) return false;
  if (prompt_) printText(">");
  while (line.size() < kScriptLineBufferSize - 1) {
    int c = input_.next();
    if (c == ByteReader::kEnd) break;
    if (c == '\r') {
      int next = input_.next();
      if (next == '\n') {
        c = '\n';
      } else if (next != ByteReader::kEnd) {
        input_.back();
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
