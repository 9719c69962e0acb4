// grabstore: writes the frame memory of one board to a file, a BMP of a rectangle when the name
// ends in ".bmp", else the raw image of the whole frame.
#include <cstdio>

#include "lib/tessel.h"
#include "platform/standard_descriptors.h"
#include "tools/common/image_path.h"
#include "tools/common/image_tool.h"
#include "tools/common/overwrite_question.h"
#include "tools/common/print.h"
#include "tools/common/readable_file.h"
#include "tools/grabstore/texts.h"

using namespace tessel::tools;
using namespace tessel::tools::grabstore;

namespace {

constexpr OptionSpec kOptions[] = {{'x', OptionKind::Number},
                                   {'y', OptionKind::Number},
                                   {'w', OptionKind::Number},
                                   {'h', OptionKind::Number},
                                   {'n', OptionKind::Number}};
// Asks before overwriting whatever file is there, chooses the format, saves, and reports a failure.
void saveImage(const Tool& tool, const std::string& path, const FrameRectangle& r) {
  const PathKind kind = examinePath(path.c_str());
  // A device or a pipe is no picture file: a pipe without a reader would block the save for ever.
  if (kind == PathKind::Other) {
    printMessage(tool, kFileCaption, kSaveFailed);
    return;
  }
  if (kind == PathKind::RegularFile) {
    printMessage(tool, kFileCaption, kOverwriteQuestion);
    printText("(Y/N)");
    if (!readYesNoKey()) {
      printMessage(tool, kFileCaption, kDeclined);
      return;
    }
    printText("\n");
  }
  int32_t saved =
      namesBmp(path) ? csavedibm(path.c_str(), r.x, r.y, r.width, r.height) : ::grabstore(path.c_str());
  if (saved != 0) return;
  if (cgeterr() == TESSEL_ERR_OUTSIDE_FRAME) {
    printMessage(tool, 0, kBadValue);
  } else {
    printMessage(tool, kFileCaption, kSaveFailed);
  }
}

}  // namespace

int main(int argc, char** argv) {
  tessel::platform::openStandardDescriptors();
  return runImageTool(argc, argv,
                      {kDescription,
                       kOptions,
                       kWrongOption,
                       kBadValue,
                       {},
                       [](const Tool& tool, const BoardBinding&, const CommandLine&, const std::string& path,
                          const FrameRectangle& rectangle) { saveImage(tool, path, rectangle); }});
}
