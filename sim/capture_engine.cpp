// Starting and running the capture engine.
#include "sim/capture_engine.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sched.h>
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
#include <filesystem>
#include <vector>

#include "board/board_facts.h"
#include "sim/machine.h"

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

// The directory of the file this code was loaded from: the library's, or the program's when the
// simulator is linked into a program (the tests). The loader names a program as it was started,
// perhaps relative to a working directory it has left since: the kernel's name is taken then.
std::filesystem::path loadedFrom() {
  Dl_info info{};
  link_map* map = nullptr;
  if (dladdr1(reinterpret_cast<const void*>(&loadedFrom), &info, reinterpret_cast<void**>(&map),
              RTLD_DL_LINKMAP) == 0 ||
      info.dli_fname == nullptr)
    return ".";
  std::error_code failed;
  std::filesystem::path file = info.dli_fname;
  if (map != nullptr && (map->l_name == nullptr || map->l_name[0] == '\0'))
    file = std::filesystem::read_symlink("/proc/self/exe", failed);
  if (failed) return ".";
  return std::filesystem::absolute(file, failed).parent_path();
}

// tesselsim, found from where this code was loaded: beside a program in bin/, or in bin/ beside
// the library's directory, in the build tree as after installation. Empty, with where it was
// looked for in `error`, when it is in none of them (the library was copied without it).
std::string engineProgram(std::string& error) {
  const std::filesystem::path here = loadedFrom();
  std::vector<std::string> looked;
  for (const char* relative : {".", "../bin", TESSEL_SIM_BIN_FROM_LIB}) {
    std::filesystem::path normal = (here / relative).lexically_normal();
    std::string directory = (normal.has_filename() ? normal : normal.parent_path()).string();
    std::string candidate = directory + "/tesselsim";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (std::find(looked.begin(), looked.end(), directory) == looked.end()) looked.push_back(directory);
  }
  error = "the capture engine, tesselsim, is not in ";
  for (size_t i = 0; i < looked.size(); ++i) error += (i == 0 ? "" : " nor in ") + looked[i];
  return {};
}

// Lets the engine run on every processor, whatever its starter was bound to: the board's work
// does not belong to the program that happened to start it.
void allowEveryProcessor() {
  cpu_set_t every;
  CPU_ZERO(&every);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) CPU_SET(cpu, &every);
  // The kernel keeps the processors that exist and that the process's cgroup allows.
  (void)::sched_setaffinity(0, sizeof every, &every);
}

double monotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Sleeps until field `due` of `board` begins (its fields run with the monotonic clock).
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

// Writes the results of every board as they fall due, holding the engine lock `lock`, until no
// capture runs or the store is replaced.
void serve(Machine& machine, const std::string& directory, int lock) {
  ino_t store = machineInode(directory);
  for (;;) {
    if (machineInode(directory) != store) break;  // the store was replaced (tesselsim init)
    Board* next = nullptr;
    uint32_t nextDue = 0;
    int32_t soonest = 0;  // fields until the next result
    for (uint32_t i = 0; i < machine.boardCount(); ++i) {
      Board& board = machine.board(i);
      board.advanceCapture();
      board.prepareNextResult();  // ready when due: a capture lasts no longer than its frames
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
    for (uint32_t i = 0; i < machine.boardCount(); ++i)
      started = started || machine.board(i).nextResultField();
    if (!started || !tryLock(lock)) break;
    notePid(lock, ::getpid());
  }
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

bool startCaptureEngine(const std::string& directory, std::string& error) {
  if (captureEnginePid(directory) != 0) return true;
  std::string program = engineProgram(error);
  if (program.empty()) return false;

  // posix_spawn, unlike fork, is safe in a program with threads. The child (tesselsim engine
  // --detach) takes the engine lock, forks once more and returns, so the engine is nobody's child
  // here and holds the store by the time the child has ended.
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

  // Only what says which store to serve, and on which clock: the engine is started with the
  // real clock whatever the store was made with, since only the real clock needs one.
  std::string store = "TESSEL_SIM_DIR=" + directory, clock = "TESSEL_SIM_CLOCK=real";
  char* envp[] = {store.data(), clock.data(), nullptr};
  std::string name = "tesselsim", command = "engine", detach = "--detach";
  char* argv[] = {name.data(), command.data(), detach.data(), nullptr};
  pid_t child = 0;
  int failed = posix_spawn(&child, program.c_str(), &actions, &attributes, argv, envp);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) {
    error = "the capture engine " + program + " cannot be run: " + std::strerror(failed);
    return false;
  }
  int status = 0;
  pid_t waited = 0;
  while ((waited = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
  }
  // A program that reaps every child itself (or ignores SIGCHLD) leaves no status here: the lock
  // then says whether an engine holds the store.
  if (waited < 0) {
    if (captureEnginePid(directory) != 0) return true;
    error = "the capture engine " + program + " did not start";
    return false;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  error = "the capture engine " + program + " did not start (" +
          (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                             : "signal " + std::to_string(WTERMSIG(status))) +
          ")";
  return false;
}

bool superviseCaptureEngine(Machine& machine, std::string& error) {
  if (machine.clock() == ClockMode::Fast) return true;
  for (uint32_t i = 0; i < machine.boardCount(); ++i)
    if (machine.board(i).nextResultField()) return startCaptureEngine(machine.directory(), error);
  return true;
}

int runCaptureEngine(const std::string& directory, bool detach, std::string& error) {
  int lock = openLock(directory);
  if (lock < 0) {
    error = "cannot open " + lockPath(directory) + ": " + std::strerror(errno);
    return 1;
  }
  if (!tryLock(lock)) {  // another engine serves the store
    ::close(lock);
    return 0;
  }
  auto machine = Machine::open(directory, error);
  if (!machine || machine->clock() == ClockMode::Fast) {
    ::close(lock);
    return machine ? 0 : 1;
  }
  if (detach) {
    // Nothing of the starter's place stays in use: no directory kept busy, no processor imposed.
    (void)!::chdir("/");
    allowEveryProcessor();
    pid_t child = ::fork();
    if (child < 0) {
      error = std::string("cannot start the capture engine: ") + std::strerror(errno);
      ::close(lock);
      return 1;
    }
    if (child > 0) {
      // The child's descriptor shares the lock, which stays taken when this one closes.
      notePid(lock, child);
      ::close(lock);
      return 0;
    }
    ::setsid();  // leaves the starter's session, whoever started it
  } else {
    notePid(lock, ::getpid());  // detached, the parent has noted it before the starter goes on
  }
  serve(*machine, directory, lock);
  ::close(lock);
  return 0;
}

}  // namespace tessel::sim
