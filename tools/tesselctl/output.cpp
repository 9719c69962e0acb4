// Output in the user's code page.
#include "tools/tesselctl/output.h"

#include <string>

#include "platform/code_page.h"
#include "tools/common/descriptor_io.h"

namespace tessel::tools::ctl {
namespace {

void write(int fd, std::string_view utf8) { writeAll(fd, platform::fromUtf8(utf8, platform::userCodePage())); }

}  // namespace

void printOut(std::string_view utf8) { write(kStandardOutput, utf8); }

void printError(std::string_view utf8) { write(kStandardError, "tesselctl: " + std::string(utf8) + "\n"); }

}  // namespace tessel::tools::ctl
