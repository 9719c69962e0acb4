// The input side of the script tools: a prompt, then one line at a time into a 200-byte buffer,
// with the line's trailing blanks, tabs and line feeds removed.
#pragma once

#include <string>
#include <string_view>

#include "tools/common/descriptor_io.h"

namespace tessel::tools {

inline constexpr size_t kScriptLineBufferSize = 200;  // a line holds at most 199 characters

class ScriptReader {
 public:
  // Reads from `input` (not owned); `prompt` prints ">" before every line (standard input).
  ScriptReader(ByteReader& input, bool prompt) : input_(input), prompt_(prompt) {}

  // The loop of the script tools: while the input's end is not reached, prompt and read the next
  // line. False when nothing more can be read (end of input or a read error). A line longer than
  // the buffer is read in pieces, each piece a line of its own. "\r\n" counts as one line feed.
  bool nextLine(std::string& line);

 private:
  ByteReader& input_;
  bool prompt_;
};

// `line` without trailing blanks, tabs and line feeds.
std::string_view trimLineEnd(std::string_view line);
// `line` without leading blanks and tabs.
std::string_view skipBlanks(std::string_view line);

}  // namespace tessel::tools
