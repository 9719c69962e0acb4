// grabpaint: paints rectangles into the frame memory of one board, driven by a script read from
// standard input or a file.
#include "platform/standard_descriptors.h"
#include "tools/common/script_tool.h"
#include "tools/grabpaint/fill_interpreter.h"
#include "tools/grabpaint/texts.h"

using namespace tessel::tools;

int main(int argc, char** argv) {
  tessel::platform::openStandardDescriptors();
  grabpaint::FillSettings settings;
  return runScriptTool(argc, argv, grabpaint::kDescription, grabpaint::kWrongOptionMessage,
                       [&settings](const std::string& line) {
                         return grabpaint::runFillLine(line, settings) != grabpaint::LineResult::Quit;
                       });
}
