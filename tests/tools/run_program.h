// Runs one of the kit's programs as a user does: a subprocess with its own arguments, standard
// input, environment additions and working directory, without a controlling terminal (so that a
// question falls back to standard input), or on a pseudo-terminal of its own.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tessel::test {

struct ProgramRun {
  std::vector<std::string> arguments;                            // program name excluded
  std::string input;                                             // written to standard input, then closed
  std::vector<std::pair<std::string, std::string>> environment;  // set in the child only
  std::string directory;                                         // working directory; empty: this one
};

struct ProgramResult {
  int status = -1;     // exit status; -1 when the program did not exit normally
  std::string output;  // standard output
  std::string errors;  // standard error
};

// $TESSEL_BIN_DIR/<name>.
std::string programPath(const std::string& name);

// `closed`: standard descriptors the program starts without.
ProgramResult runProgram(const std::string& name, const ProgramRun& run, const std::vector<int>& closed = {});

// The program on a pseudo-terminal that is its controlling terminal and its standard output.
// Standard input is /dev/null, so what the program reads from the terminal can only come from
// `converse`, which is called with the output so far each time more arrives and returns the
// keys to type (possibly none). Carriage returns of the terminal's line ends are removed.
struct TerminalSession {
  ProgramResult result;
  bool echoRestored = false;  // the terminal echoes again after the program ended
};
TerminalSession runOnTerminal(
    const std::string& name, const ProgramRun& run,
    const std::function<std::string(const std::string& outputSoFar, int fd)>& converse);

// Waits (bounded) until the terminal behind `fd` reads single keys without echo.
bool waitForRawKeys(int fd);

}  // namespace tessel::test
