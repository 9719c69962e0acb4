// Subprocesses for the program tests: pipes, or a pseudo-terminal from forkpty.
#include "tests/tools/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/support/paths.h"

namespace tessel::test {
namespace {

// A program that hangs must not hang the suite.
constexpr auto kDeadline = std::chrono::seconds(30);

[[noreturn]] void execInChild(const std::string& name, const ProgramRun& run) {
  if (!run.directory.empty() && chdir(run.directory.c_str()) != 0) _exit(126);
  for (const auto& [key, value] : run.environment) setenv(key.c_str(), value.c_str(), 1);
  std::string path = programPath(name);
  std::vector<char*> argv{path.data()};
  std::vector<std::string> arguments = run.arguments;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  execv(path.c_str(), argv.data());
  _exit(127);
}

int waitForExit(pid_t pid, bool timedOut) {
  if (timedOut) kill(pid, SIGKILL);
  int raw = 0;
  while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  return (!timedOut && WIFEXITED(raw)) ? WEXITSTATUS(raw) : -1;
}

}  // namespace

std::string programPath(const std::string& name) { return binDir() + "/" + name; }

ProgramResult runProgram(const std::string& name, const ProgramRun& run, const std::vector<int>& closed) {
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    setsid();  // no controlling terminal: questions read standard input
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : closed) close(fd);
    execInChild(name, run);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  signal(SIGPIPE, SIG_IGN);  // the program may end without reading all its input

  ProgramResult result;
  size_t written = 0;
  int inFd = in[1];
  if (run.input.empty()) {
    close(inFd);
    inFd = -1;
  }
  bool outOpen = true, errOpen = true, timedOut = false;
  auto deadline = std::chrono::steady_clock::now() + kDeadline;
  while (outOpen || errOpen) {
    if (std::chrono::steady_clock::now() > deadline) {
      timedOut = true;
      break;
    }
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {inFd, POLLOUT, 0}};
    if (poll(fds, inFd >= 0 ? 3 : 2, 100) < 0 && errno != EINTR) break;
    char buffer[4096];
    for (int i = 0; i < 2; ++i) {
      bool& open = i == 0 ? outOpen : errOpen;
      if (!open || fds[i].revents == 0) continue;
      ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        (i == 0 ? result.output : result.errors).append(buffer, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        open = false;
      }
    }
    if (inFd >= 0 && fds[2].revents != 0) {
      ssize_t put = write(inFd, run.input.data() + written, run.input.size() - written);
      if (put > 0) written += static_cast<size_t>(put);
      if (put < 0 && errno != EINTR && errno != EAGAIN) written = run.input.size();
      if (written == run.input.size()) {
        close(inFd);
        inFd = -1;
      }
    }
  }
  if (inFd >= 0) close(inFd);
  close(out[0]);
  close(err[0]);
  result.status = waitForExit(pid, timedOut);
  return result;
}

bool waitForRawKeys(int fd) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    termios settings;
    if (tcgetattr(fd, &settings) == 0 && (settings.c_lflag & (ICANON | ECHO)) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

TerminalSession runOnTerminal(const std::string& name, const ProgramRun& run,
                              const std::function<std::string(const std::string&, int)>& converse) {
  TerminalSession session;
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return session;
  if (pid == 0) {
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    execInChild(name, run);
  }
  std::string raw;
  bool timedOut = false;
  auto deadline = std::chrono::steady_clock::now() + kDeadline;
  for (;;) {
    if (std::chrono::steady_clock::now() > deadline) {
      timedOut = true;
      break;
    }
    pollfd fd = {master, POLLIN, 0};
    if (poll(&fd, 1, 100) <= 0) continue;
    char buffer[4096];
    ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) break;  // EIO: the program closed the terminal
    raw.append(buffer, static_cast<size_t>(got));
    std::string shown;
    for (char c : raw)
      if (c != '\r') shown += c;
    std::string keys = converse(shown, master);
    if (!keys.empty() && write(master, keys.data(), keys.size()) < 0) break;
  }
  termios settings;
  session.echoRestored = tcgetattr(master, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
  close(master);
  session.result.status = waitForExit(pid, timedOut);
  for (char c : raw)
    if (c != '\r') session.result.output += c;
  return session;
}

}  // namespace tessel::test
