// Setting-line patterns.
#include "tools/common/setting_pattern.h"

#include "tools/common/decimal.h"
#include "tools/common/script_reader.h"

namespace tessel::tools {
namespace {

std::string_view skipScanSpace(std::string_view text) {
  while (!text.empty() && isScanSpace(text.front())) text.remove_prefix(1);
  return text;
}

}  // namespace

std::optional<int32_t> matchSetting(std::string_view line, std::string_view name) {
  std::string_view rest = skipScanSpace(line);
  if (!rest.starts_with(name)) return std::nullopt;
  rest = skipScanSpace(rest.substr(name.size()));
  if (rest.empty() || rest.front() != ':') return std::nullopt;
  return scanDecimal(rest.substr(1));
}

std::optional<std::string> matchKeyword(std::string_view line, std::string_view keyword, size_t capacity) {
  std::string_view rest = skipBlanks(line);
  if (!rest.starts_with(keyword)) return std::nullopt;
  rest = skipBlanks(rest.substr(keyword.size()));
  if (rest.empty() || rest.front() != ':') return std::nullopt;
  rest = skipBlanks(rest.substr(1));
  return std::string(rest.substr(0, capacity));
}

}  // namespace tessel::tools
