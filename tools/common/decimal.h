// Reading a number as scanf's "%d" does, for options and setting lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tessel::tools {

// Skips white space, reads an optional sign and at least one decimal digit; the rest of the text
// is ignored. Numbers beyond the 32-bit range saturate at its ends. Empty when no digit follows.
// `used`, when given, receives the count of characters read.
std::optional<int32_t> scanDecimal(std::string_view text, size_t* used = nullptr);

bool isScanSpace(char c);

}  // namespace tessel::tools
