// A program started in the background, so that several copies run at once: its standard input and
// output are pipes the test drives line by line, its standard error is collected when it ends.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace tessel::test {

class RunningCopy {
 public:
  // Starts $TESSEL_BIN_DIR/<name> with the arguments and the environment additions.
  RunningCopy(const std::string& name, const std::vector<std::string>& arguments,
              const std::vector<std::pair<std::string, std::string>>& environment);
  ~RunningCopy();
  RunningCopy(const RunningCopy&) = delete;
  RunningCopy& operator=(const RunningCopy&) = delete;

  // The next line of standard output without its line feed; empty at its end or after a bound
  // wait (a copy that hangs must not hang the suite).
  std::string readLine();
  // Writes one line to standard input.
  void writeLine(const std::string& line);
  // Closes standard input, waits for the exit and returns the status (-1 when it did not exit).
  int finish();
  // True while the copy has not ended.
  bool running() const;
  // Ends the copy with SIGKILL and waits for it.
  void kill();
  // Standard error so far (complete after finish or kill).
  std::string errors() const;
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string errorFile_;
  std::string pending_;
};

}  // namespace tessel::test
