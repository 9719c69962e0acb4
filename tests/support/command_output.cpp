// What a shell command writes on standard output.
#include "tests/support/command_output.h"

#include <sys/wait.h>

#include <cstdio>

namespace tessel::test {

std::string commandOutput(const std::string& command, int* status) {
  std::string text;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    if (status != nullptr) *status = -1;
    return text;
  }
  char chunk[4096];
  while (size_t got = std::fread(chunk, 1, sizeof chunk, pipe)) text.append(chunk, got);
  const int result = pclose(pipe);
  if (status != nullptr)
    *status = result == -1 ? -1 : WIFEXITED(result) ? WEXITSTATUS(result) : 128 + WTERMSIG(result);
  return text;
}

}  // namespace tessel::test
