// grabletter: draws text into the frame memory of one board, driven by a script read from
// standard input or a file.
#include "platform/code_page.h"
#include "platform/standard_descriptors.h"
#include "tools/common/script_tool.h"
#include "tools/grabletter/text_interpreter.h"
#include "tools/grabletter/texts.h"

using namespace tessel::tools;

int main(int argc, char** argv) {
  tessel::platform::openStandardDescriptors();
  grabletter::TextSettings settings(tessel::platform::userCodePage());
  return runScriptTool(argc, argv, grabletter::kDescription, grabletter::kWrongOptionMessage,
                       [&settings](const std::string& line) {
                         return grabletter::runTextLine(line, settings) != grabletter::LineResult::Quit;
                       });
}
