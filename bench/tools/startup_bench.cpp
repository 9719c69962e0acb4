// Start-up of the console tools against a program that does nothing but is linked with the C++
// runtime as they are: each run is a fork, an exec and a wait, standard input and output on
// /dev/null, so a tool binds the board, reads an empty script and ends, and tesselctl binds the
// board, reads its state and prints it. The simulated board is the one TESSEL_SIM_DIR names.
//
//   startup_bench BIN_DIR DO_NOTHING_PROGRAM
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/compare.h"

namespace {

void run(const std::string& path, std::vector<std::string> args = {}) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(path.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "startup_bench: %s failed (status %d)\n", path.c_str(), status);
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tessel::bench;
  if (argc != 3) {
    std::fprintf(stderr, "usage: startup_bench BIN_DIR DO_NOTHING_PROGRAM\n");
    return 2;
  }
  checkPinned("startup_bench");
  const std::string nothing = argv[2];
  for (const char* tool : {"grabpaint", "grabletter"}) {
    const std::string path = std::string(argv[1]) + "/" + tool;
    compare(
        {std::string(tool) + " start, empty script", "a do-nothing C++ program", 1.15}, [&] { run(path); },
        [&] { run(nothing); }, 101);
  }
  const std::string tesselctl = std::string(argv[1]) + "/tesselctl";
  compare(
      {"tesselctl status", "a do-nothing C++ program", 1.15}, [&] { run(tesselctl, {"status"}); },
      [&] { run(nothing); }, 101);
  return 0;
}
