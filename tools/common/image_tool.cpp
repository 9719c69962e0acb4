// The image tools' main sequence: the board is bound before the file argument and the rectangle
// are examined, so a binding failure is reported even for a command line without a file.
#include "tools/common/image_tool.h"

#include "tools/common/print.h"

namespace tessel::tools {
namespace {

constexpr size_t kPathBufferSize = 200;

}  // namespace

int runImageTool(int argc, char** argv, const ImageTool& imageTool) {
  Tool tool(imageTool.description);
  if (argc <= 1) {
    printUsage(tool);
    return 1;
  }
  CommandLine commandLine;
  switch (readCommandLine({argv + 1, static_cast<size_t>(argc - 1)}, imageTool.options, kPathBufferSize,
                          commandLine)) {
    case ReadOutcome::Ok:
      break;
    case ReadOutcome::Usage:
      printUsage(tool);
      return 1;
    case ReadOutcome::WrongOption:
      printMessage(tool, 0, imageTool.wrongOptionMessage);
      return 1;
    case ReadOutcome::PathTooLong:
      // A shortened path would name another file than the one given.
      printMessage(tool, 0, imageTool.badValueMessage);
      return 1;
  }

  BoardBinding binding(tool);
  if (binding.openBoard(commandLine.value('n', 0)) == 0) {
    printBindingFailed(tool);
    return 1;
  }
  if (imageTool.afterBinding) imageTool.afterBinding(binding, commandLine);
  int32_t lines = binding.lineCount();
  if (!commandLine.file) {
    printUsage(tool);
    binding.closeBoard();
    return 1;
  }
  FrameRectangle rectangle = rectangleFromOptions(commandLine, lines);
  if (!reachesFrame(rectangle, lines)) {
    printMessage(tool, 0, imageTool.badValueMessage);
    binding.closeBoard();
    return 1;
  }
  imageTool.work(tool, binding, commandLine, *commandLine.file, rectangle);
  binding.closeBoard();
  return 0;
}

}  // namespace tessel::tools
