// Background copies with pipes.
#include "tests/apps/running_copy.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tests/tools/run_program.h"

namespace tessel::test {
namespace {

constexpr auto kDeadline = std::chrono::seconds(30);

}  // namespace

RunningCopy::RunningCopy(const std::string& name, const std::vector<std::string>& arguments,
                         const std::vector<std::pair<std::string, std::string>>& environment) {
  char pattern[] = "/tmp/tessel-copy-err-XXXXXX";
  int err = mkstemp(pattern);
  errorFile_ = pattern;
  int in[2], out[2];
  if (err < 0 || pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
  signal(SIGPIPE, SIG_IGN);
  std::string path = programPath(name);
  pid_ = fork();
  if (pid_ == 0) {
    setsid();
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err, 2);
    for (const auto& [key, value] : environment) setenv(key.c_str(), value.c_str(), 1);
    std::vector<std::string> args = arguments;
    std::vector<char*> argv{path.data()};
    for (std::string& argument : args) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err);
  in_ = in[1];
  out_ = out[0];
}

RunningCopy::~RunningCopy() {
  if (pid_ > 0) kill();
  if (in_ >= 0) close(in_);
  if (out_ >= 0) close(out_);
  unlink(errorFile_.c_str());
}

std::string RunningCopy::readLine() {
  auto deadline = std::chrono::steady_clock::now() + kDeadline;
  while (out_ >= 0 && pending_.find('\n') == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    pollfd fd{out_, POLLIN, 0};
    if (poll(&fd, 1, 100) <= 0) continue;
    char buffer[256];
    ssize_t got = read(out_, buffer, sizeof buffer);
    if (got > 0) {
      pending_.append(buffer, static_cast<size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  size_t end = pending_.find('\n');
  if (end == std::string::npos) return {};
  std::string line = pending_.substr(0, end);
  pending_.erase(0, end + 1);
  return line;
}

void RunningCopy::writeLine(const std::string& line) {
  std::string text = line + "\n";
  if (in_ >= 0 && write(in_, text.data(), text.size()) < 0) {
    close(in_);
    in_ = -1;
  }
}

int RunningCopy::finish() {
  if (in_ >= 0) {
    close(in_);
    in_ = -1;
  }
  auto deadline = std::chrono::steady_clock::now() + kDeadline;
  int raw = 0;
  while (true) {
    pid_t done = waitpid(pid_, &raw, WNOHANG);
    if (done == pid_) break;
    if (done < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() > deadline) {
      kill();
      return -1;
    }
    // Waits a little, keeping the output pipe drained while it is open.
    pollfd fd{out_, POLLIN, 0};
    if (out_ >= 0 && poll(&fd, 1, 20) > 0) {
      char buffer[256];
      ssize_t got = read(out_, buffer, sizeof buffer);
      if (got > 0) {
        pending_.append(buffer, static_cast<size_t>(got));
      } else if (got == 0) {
        close(out_);
        out_ = -1;
      }
    } else if (out_ < 0) {
      poll(nullptr, 0, 20);
    }
  }
  pid_ = -1;
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

bool RunningCopy::running() const {
  int raw = 0;
  return pid_ > 0 && waitpid(pid_, &raw, WNOHANG) == 0;
}

void RunningCopy::kill() {
  ::kill(pid_, SIGKILL);
  int raw = 0;
  while (waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

std::string RunningCopy::errors() const {
  std::ifstream in(errorFile_, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace tessel::test
