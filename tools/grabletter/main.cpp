// grabletter: draws text into the frame memory of one board, driven by a script read from
// standard input or a file.
#include <cstdio>

#include "tools/common/board_binding.h"
#include "tools/common/option_reader.h"
#include "tools/common/print.h"
#include "tools/common/script_reader.h"
#include "tools/grabletter/text_interpreter.h"
#include "tools/grabletter/texts.h"

using namespace tessel::tools;

namespace {

constexpr OptionSpec kOptions[] = {{'i', OptionKind::Number}, {'h', OptionKind::Usage}};

int finish(int status) {
  flushOutput();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  Tool tool(grabletter::kDescription);
  CommandLine commandLine;
  switch (readCommandLine({argv + 1, static_cast<size_t>(argc - 1)}, kOptions, 0, commandLine)) {
    case ReadOutcome::Ok:
      break;
    case ReadOutcome::Usage:
      printUsage(tool);
      return finish(1);
    case ReadOutcome::WrongOption:
    case ReadOutcome::PathTooLong:
      printMessage(tool, 0, grabletter::kWrongOptionMessage);
      return finish(1);
  }

  BoardBinding binding(tool);
  if (binding.openBoard(commandLine.value('i', 0)) == 0) {
    printBindingFailed(tool);
    return finish(1);
  }

  std::FILE* input = stdin;
  if (commandLine.file) {
    input = std::fopen(commandLine.file->c_str(), "r");
    if (input == nullptr) {
      printText("cant open file.\n");
      binding.closeBoard();
      return finish(1);
    }
  }
  ScriptReader reader(input, !commandLine.file);
  grabletter::TextSettings settings(tessel::platform::userCodePage());
  for (std::string line; reader.nextLine(line);)
    if (grabletter::runTextLine(line, settings) == grabletter::LineResult::Quit) break;
  std::fclose(input);
  binding.closeBoard();
  return finish(0);
}
