// The setting lines of the script tools.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessel::tools {

// Matches `line` against the pattern " name : %d" by scanf's rules: white space (or none) before
// the name, the name exactly (case-sensitive), white space or none, ":", then an optionally signed
// decimal number after optional white space; the rest of the line is ignored.
std::optional<int32_t> matchSetting(std::string_view line, std::string_view name);

// Matches a text setting "keyword : text": blanks and tabs may surround the keyword and the colon;
// the text is the rest of the line, at most `capacity` bytes.
std::optional<std::string> matchKeyword(std::string_view line, std::string_view keyword, size_t capacity);

}  // namespace tessel::tools
