// The script tools' main sequence.
#include "tools/common/script_tool.h"

#include <cstdio>

#include "tools/common/board_binding.h"
#include "tools/common/option_reader.h"
#include "tools/common/print.h"
#include "tools/common/readable_file.h"
#include "tools/common/script_reader.h"

namespace tessel::tools {
namespace {

constexpr OptionSpec kOptions[] = {{'i', OptionKind::Number}, {'h', OptionKind::Usage}};

int finish(int status) {
  flushOutput();
  return status;
}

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
      return finish(1);
    case ReadOutcome::WrongOption:
    case ReadOutcome::PathTooLong:
      printMessage(tool, 0, wrongOptionMessage);
      return finish(1);
  }

  BoardBinding binding(tool);
  if (binding.openBoard(commandLine.value('i', 0)) == 0) {
    printBindingFailed(tool);
    return finish(1);
  }

  std::FILE* input = stdin;
  if (commandLine.file) {
    input = openFileForReading(commandLine.file->c_str(), "r");
    if (input == nullptr) {
      printText("cant open file.\n");
      binding.closeBoard();
      return finish(1);
    }
  }
  ScriptReader reader(input, !commandLine.file);
  for (std::string line; reader.nextLine(line);)
    if (!runLine(line)) break;
  std::fclose(input);
  binding.closeBoard();
  return finish(0);
}

}  // namespace tessel::tools
