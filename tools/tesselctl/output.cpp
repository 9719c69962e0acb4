// Output in the user's code page.
#include "tools/tesselctl/output.h"

#include <cstdio>
#include <string>

#include "platform/code_page.h"

namespace tessel::tools::ctl {
namespace {

void write(std::FILE* stream, std::string_view utf8) {
  const std::string text = platform::fromUtf8(utf8, platform::userCodePage());
  std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace

void printOut(std::string_view utf8) { write(stdout, utf8); }

void printError(std::string_view utf8) {
  std::fflush(stdout);
  write(stderr, "tesselctl: " + std::string(utf8) + "\n");
}

}  // namespace tessel::tools::ctl
