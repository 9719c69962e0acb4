// Printing in the user's code page.
#include "tools/common/print.h"

#include <cstdarg>
#include <cstdio>

#include "platform/ascii.h"
#include "platform/code_page.h"
#include "tools/common/descriptor_io.h"

namespace tessel::tools {
namespace {

constexpr size_t kMessageBufferSize = 200;
constexpr const char* kProductName = "Tessel";

platform::CodePage outputCodePage() {
  static const platform::CodePage page = platform::userCodePage();
  return page;
}

std::string inCodePage(std::string_view utf8) { return platform::fromUtf8(utf8, outputCodePage()); }

// Every "%s" of `format` replaced by `value` (the usage texts hold no other conversion).
std::string substitute(std::string_view format, std::string_view value) {
  std::string out;
  size_t at = 0;
  for (size_t found; (found = format.find("%s", at)) != std::string_view::npos; at = found + 2) {
    out.append(format.substr(at, found - at));
    out.append(value);
  }
  out.append(format.substr(at));
  return out;
}

}  // namespace

void printText(std::string_view utf8) { writeAll(kStandardOutput, inCodePage(utf8)); }

int printMessage(const Tool& tool, int caption, int message, ...) {
  std::string captionText = caption != 0 ? tool.catalogue().text(caption) : tool.identity().fileDescription;
  va_list arguments;
  va_start(arguments, message);
  char formatted[1024];
  int length = std::vsnprintf(formatted, sizeof formatted, tool.catalogue().text(message), arguments);
  va_end(arguments);
  if (length < 0 || static_cast<size_t>(length) >= sizeof formatted) return -1;
  std::string text = inCodePage(formatted);
  if (text.size() >= kMessageBufferSize) return -1;
  std::string line = inCodePage(captionText) + ": " + text + "\n";
  writeAll(kStandardOutput, line);
  return static_cast<int>(line.size());
}

void printUsage(const Tool& tool) {
  const ToolIdentity& id = tool.identity();
  const UsageTexts& usage = tool.description().usage;
  std::string screen = id.fileDescription + " for " + kProductName + "\n";
  screen += id.legalCopyright + " " + id.companyName + "\n\n";
  screen += usage.description;
  screen += substitute(usage.synopsis, asciiUpper(id.internalName));
  screen += substitute(usage.optionList, asciiLower(id.internalName));
  if (usage.commandList != nullptr) screen += usage.commandList;
  printText(screen);
}

std::string asciiUpper(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string asciiLower(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = platform::asciiLower(c);
  return out;
}

}  // namespace tessel::tools
