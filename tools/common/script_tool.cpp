// The script tools' main sequence.
#include "tools/common/script_tool.h"

#include <unistd.h>

#include "tools/common/board_binding.h"
#include "tools/common/descriptor_io.h"
#include "tools/common/option_reader.h"
#include "tools/common/print.h"
#include "tools/common/readable_file.h"
#include "tools/common/script_reader.h"

namespace tessel::tools {
namespace {

constexpr OptionSpec kOptions[] = {{'i', OptionKind::Number}, {'h', OptionKind::Usage}};

}  // namespace

int runScriptTool(int argc, char** argv, const ToolDescription& description, int wrongOptionMessage,
                  const std::function<bool(const std::string& line)>& runLine) {
  Tool tool(description);
  CommandLine commandLine;
  // A program may be started with no arguments at all, not even its name.
  const size_t count = argc > 1 ? static_cast<size_t>(argc - 1) : 0;
  switch (readCommandLine({count > 0 ? argv + 1 : argv, count}, kOptions, 0, commandLine)) {
    case ReadOutcome::Ok:
      break;
    case ReadOutcome::Usage:
      printUsage(tool);
      return 1;
    case ReadOutcome::WrongOption:
    case ReadOutcome::PathTooLong:
      printMessage(tool, 0, wrongOptionMessage);
      return 1;
  }

  BoardBinding binding(tool);
  if (binding.openBoard(commandLine.value('i', 0)) == 0) {
    printBindingFailed(tool);
    return 1;
  }

  int input = kStandardInput;
  if (commandLine.file) {
    input = openFileForReading(commandLine.file->c_str());
    if (input < 0) {
      printText("cant open file.\n");
      binding.closeBoard();
      return 1;
    }
  }
  ByteReader bytes(input);
  ScriptReader reader(bytes, !commandLine.file);
  for (std::string line; reader.nextLine(line);)
    if (!runLine(line)) break;
  ::close(input);
  binding.closeBoard();
  return 0;
}

}  // namespace tessel::tools
