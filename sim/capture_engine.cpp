// Starting and running the capture engine.
#include "sim/capture_engine.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "board/board_facts.h"
#include "sim/machine.h"

extern char** environ;

namespace tessel::sim {
namespace {

std::string lockPath(const std::string& directory) { return directory + "/engine.lock"; }

int openLock(const std::string& directory) {
  return ::open(lockPath(directory).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

bool tryLock(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// tesselsim, found from where this code was loaded: beside a program in bin/, or in bin/ beside
// the library's directory, in the build tree as after installation.
std::string engineProgram() {
  Dl_info info{};
  std::string here = ".";
  if (dladdr(reinterpret_cast<const void*>(&engineProgram), &info) != 0 && info.dli_fname != nullptr) {
    here = info.dli_fname;
    size_t slash = here.rfind('/');
    here = slash == std::string::npos ? "." : here.substr(0, slash);
  }
  for (const char* relative : {".", "../bin", TESSEL_SIM_BIN_FROM_LIB}) {
    std::string candidate = here + "/" + relative + "/tesselsim";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// The caller's environment with the store directory set, so that the engine serves this store.
std::vector<std::string> engineEnvironment(const std::string& directory) {
  std::vector<std::string> variables;
  for (char** v = environ; v != nullptr && *v != nullptr; ++v)
    if (std::strncmp(*v, "TESSEL_SIM_DIR=", 15) != 0) variables.emplace_back(*v);
  variables.push_back("TESSEL_SIM_DIR=" + directory);
  return variables;
}

double monotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Sleeps until field `due` of `board` begins (its fields run with the monotonic clock, shifted
// by the register reads that programs made).
void sleepUntilField(Board& board, uint32_t due) {
  double now = monotonicSeconds();
  auto clockField = static_cast<uint32_t>(static_cast<uint64_t>(now * board::kFieldsPerSecond));
  uint32_t shift = board.field() - clockField;
  double wake = static_cast<double>(static_cast<uint32_t>(due - shift)) / board::kFieldsPerSecond + 0.0005;
  // A field number that has wrapped, or one far ahead, is looked at again within a second.
  wake = std::clamp(wake, now, now + 1.0);
  timespec at{};
  at.tv_sec = static_cast<time_t>(wake);
  at.tv_nsec = static_cast<long>((wake - static_cast<double>(at.tv_sec)) * 1e9);
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
  }
}

ino_t machineInode(const std::string& directory) {
  struct stat info {};
  return ::stat((directory + "/machine").c_str(), &info) == 0 ? info.st_ino : 0;
}

// The engine keeps its process id in its lock file, for status and for those who watch it.
void notePid(int lock, pid_t pid) {
  std::string text = pid > 0 ? std::to_string(pid) + "\n" : std::string();
  if (::ftruncate(lock, 0) == 0 && !text.empty()) (void)!::pwrite(lock, text.data(), text.size(), 0);
}

}  // namespace

pid_t captureEnginePid(const std::string& directory) {
  int fd = openLock(directory);
  if (fd < 0) return 0;
  bool free = tryLock(fd);
  char text[32] = {};
  ssize_t got = free ? 0 : ::pread(fd, text, sizeof text - 1, 0);
  ::close(fd);  // releases the lock if we took it
  if (free) return 0;
  long pid = got > 0 ? std::strtol(text, nullptr, 10) : 0;
  return pid > 0 ? static_cast<pid_t>(pid) : -1;
}

bool startCaptureEngine(const std::string& directory) {
  if (captureEnginePid(directory) != 0) return true;
  std::string program = engineProgram();
  if (program.empty()) return false;

  // posix_spawn, unlike fork, is safe in a program with threads. The child (tesselsim engine
  // --detach) forks once more and returns at once, so the engine is nobody's child here.
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  for (int fd = 0; fd < 3; ++fd)
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  sigfillset(&signals);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> variables = engineEnvironment(directory);
  std::vector<char*> envp;
  for (std::string& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string name = "tesselsim", command = "engine", detach = "--detach";
  char* argv[] = {name.data(), command.data(), detach.data(), nullptr};
  pid_t child = 0;
  int failed = posix_spawn(&child, program.c_str(), &actions, &attributes, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) return false;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

int runCaptureEngine(const std::string& directory) {
  int lock = openLock(directory);
  if (lock < 0 || !tryLock(lock)) return 0;  // another engine serves the store
  std::string error;
  auto machine = Machine::open(directory, error);
  if (!machine || machine->clock() == ClockMode::Fast) return machine ? 0 : 1;
  ino_t store = machineInode(directory);
  notePid(lock, ::getpid());

  for (;;) {
    if (machineInode(directory) != store) break;  // the store was replaced (tesselsim init)
    Board* next = nullptr;
    uint32_t nextDue = 0;
    int32_t soonest = 0;  // fields until the next result
    for (uint32_t i = 0; i < machine->boardCount(); ++i) {
      Board& board = machine->board(i);
      board.advanceCapture();
      auto due = board.nextResultField();
      if (!due) continue;
      auto fields = static_cast<int32_t>(*due - board.field());
      if (next == nullptr || fields < soonest) {
        next = &board;
        nextDue = *due;
        soonest = fields;
      }
    }
    if (next != nullptr) {
      sleepUntilField(*next, nextDue);
      continue;
    }
    // Idle: let go of the lock, then look once more, since a capture started just now relies on
    // a running engine when it found the lock taken.
    notePid(lock, 0);
    ::flock(lock, LOCK_UN);
    bool started = false;
    for (uint32_t i = 0; i < machine->boardCount(); ++i)
      started = started || machine->board(i).nextResultField();
    if (!started || !tryLock(lock)) break;
    notePid(lock, ::getpid());
  }
  ::close(lock);
  return 0;
}

}  // namespace tessel::sim
