// The "%d" conversion, without the locale and without undefined overflow.
#include "tools/common/decimal.h"

#include <algorithm>
#include <limits>

namespace tessel::tools {

bool isScanSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::optional<int32_t> scanDecimal(std::string_view text, size_t* used) {
  size_t at = 0;
  while (at < text.size() && isScanSpace(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  size_t digits = at;
  int64_t magnitude = 0;
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    magnitude = std::min<int64_t>(magnitude * 10 + (text[at] - '0'), kLimit);
    ++at;
  }
  if (at == digits) return std::nullopt;
  if (used != nullptr) *used = at;
  int64_t value = negative ? -magnitude : magnitude;
  value =
      std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  return static_cast<int32_t>(value);
}

}  // namespace tessel::tools
