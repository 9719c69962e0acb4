// grabstore: writes the frame memory of one board to a file, a BMP of a rectangle when the name
// ends in ".bmp", else the raw image of the whole frame.
#include <cstdio>

#include "lib/tessel.h"
#include "tools/common/board_binding.h"
#include "tools/common/frame_rectangle.h"
#include "tools/common/image_path.h"
#include "tools/common/option_reader.h"
#include "tools/common/overwrite_question.h"
#include "tools/common/print.h"
#include "tools/grabstore/texts.h"

using namespace tessel::tools;
using namespace tessel::tools::grabstore;

namespace {

constexpr OptionSpec kOptions[] = {{'x', OptionKind::Number},
                                   {'y', OptionKind::Number},
                                   {'w', OptionKind::Number},
                                   {'h', OptionKind::Number},
                                   {'n', OptionKind::Number}};
constexpr size_t kPathBufferSize = 200;

int finish(int status) {
  flushOutput();
  return status;
}

bool fileExists(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

// Asks before overwriting, chooses the format, saves, and reports a failure.
void saveImage(const Tool& tool, const std::string& path, const FrameRectangle& r) {
  if (fileExists(path)) {
    printMessage(tool, kFileCaption, kOverwriteQuestion);
    printText("(Y/N)");
    flushOutput();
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
  Tool tool(kDescription);
  if (argc <= 1) {
    printUsage(tool);
    return finish(1);
  }
  CommandLine commandLine;
  switch (
      readCommandLine({argv + 1, static_cast<size_t>(argc - 1)}, kOptions, kPathBufferSize, commandLine)) {
    case ReadOutcome::Ok:
      break;
    case ReadOutcome::Usage:
      printUsage(tool);
      return finish(1);
    case ReadOutcome::WrongOption:
      printMessage(tool, 0, kWrongOption);
      return finish(1);
    case ReadOutcome::PathTooLong:
      // A shortened path would write another file than the one named.
      printMessage(tool, 0, kBadValue);
      return finish(1);
  }

  BoardBinding binding(tool);
  if (binding.openBoard(commandLine.value('n', 0)) == 0) {
    printBindingFailed(tool);
    return finish(1);
  }
  int32_t lines = binding.lineCount();
  if (!commandLine.file) {
    printUsage(tool);
    binding.closeBoard();
    return finish(1);
  }
  FrameRectangle rectangle = rectangleFromOptions(commandLine, lines);
  if (!reachesFrame(rectangle, lines)) {
    printMessage(tool, 0, kBadValue);
    binding.closeBoard();
    return finish(1);
  }
  saveImage(tool, *commandLine.file, rectangle);
  binding.closeBoard();
  return finish(0);
}
