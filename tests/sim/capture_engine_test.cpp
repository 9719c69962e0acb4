// The capture engine with the real clock: a process of the board rather than of the program that
// started it, which keeps a continuous capture going alone, comes back after it was killed, and
// without which no capture starts.
#include "sim/capture_engine.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <stdexcept>
#include <thread>

#include "board/board_facts.h"
#include "tests/support/paths.h"
#include "tests/support/sim_fixture.h"
#include "tests/tools/run_program.h"

namespace tessel::test {
namespace {

using namespace tessel::board;

bool waitFor(const std::function<bool()>& condition) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

sim::MachineConfig realClock() {
  sim::MachineConfig config = SimStore::defaultConfig();
  config.clock = sim::ClockMode::Real;
  return config;
}

// A store with the real clock, for this process and the programs it starts. Engines whose starter
// has ended come to this process (it is their subreaper), so that it sees them end, and none
// outlives the test.
class RealClockStore {
 public:
  RealClockStore() : store_(realClock()) {
    setenv("TESSEL_SIM_CLOCK", "real", 1);
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    std::string error;
    machine_ = sim::Machine::open(store_.dir(), error);
    if (!machine_) throw std::runtime_error(error);
  }
  ~RealClockStore() {
    board().write(0, 0, 1);  // no capture runs: the engine ends by itself
    pid_t engine = sim::captureEnginePid(dir());
    if (!waitFor([&] { return sim::captureEnginePid(dir()) == 0; }) && engine > 0) kill(engine, SIGKILL);
    if (engine > 0) waitpid(engine, nullptr, 0);
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    setenv("TESSEL_SIM_CLOCK", "fast", 1);
  }
  RealClockStore(const RealClockStore&) = delete;
  RealClockStore& operator=(const RealClockStore&) = delete;

  const std::string& dir() const { return store_.dir(); }
  sim::Board& board() { return machine_->board(0); }
  // The engine that serves the store, once one other than `gone` has said who it is; 0 when none
  // came.
  pid_t engine(pid_t gone = 0) {
    pid_t pid = 0;
    return waitFor([&] { return (pid = sim::captureEnginePid(dir())) > 0 && pid != gone; }) ? pid : 0;
  }
  // Frame memory changes `times` times in a row while nobody reads the board's registers.
  bool framesKeepChanging(int times = 3) {
    const uint8_t* page = board().frameMemory();
    std::vector<uint8_t> seen(page, page + kPageSize);
    for (int change = 0; change < times; ++change) {
      if (!waitFor([&] { return std::memcmp(seen.data(), page, kPageSize) != 0; })) return false;
      seen.assign(page, page + kPageSize);
    }
    return true;
  }

 private:
  SimStore store_;
  std::unique_ptr<sim::Machine> machine_;
};

ProgramResult run(const std::string& program, std::vector<std::string> arguments) {
  ProgramRun run;
  run.arguments = std::move(arguments);
  return runProgram(program, run);
}

std::set<std::string> environmentOf(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::set<std::string> variables;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\0', start);
    if (end == std::string::npos) end = text.size();
    variables.insert(text.substr(start, end - start));
    start = end + 1;
  }
  return variables;
}

// A program starts a continuous capture and ends; the board's engine keeps frame memory changing
// at video rate on its own, nothing of its starter's place kept (session, descriptors, working
// directory, processors, environment), and ends by itself once a write to register 0 stops the
// capture.
TEST(CaptureEngine, OutlivesItsProgramAsAProcessOfTheBoardAndEndsWithTheCapture) {
  RealClockStore store;
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);

  pid_t program = fork();
  ASSERT_GE(program, 0);
  if (program == 0) {
    // A starter somewhere of its own, bound to one processor, with a variable of its own.
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
      if (CPU_ISSET(cpu, &allowed)) {
        CPU_SET(cpu, &one);
        break;
      }
    bool placed = sched_setaffinity(0, sizeof one, &one) == 0 && chdir(store.dir().c_str()) == 0 &&
                  setenv("STARTER_ONLY", "secret", 1) == 0;
    std::string error;
    auto machine = sim::Machine::open(store.dir(), error);
    bool started = placed && machine && machine->board(0).write(0, kCaptureStart | kContinuousCapture, 1);
    _exit(started ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(program, &status, 0), program);
  ASSERT_EQ(status, 0);

  pid_t engine = store.engine();
  ASSERT_GT(engine, 0) << "no engine started";
  const std::string proc = "/proc/" + std::to_string(engine);
  EXPECT_NE(getsid(engine), getsid(0)) << "the engine has a session of its own";
  for (int fd = 0; fd < 3; ++fd)
    EXPECT_EQ(std::filesystem::read_symlink(proc + "/fd/" + std::to_string(fd)), "/dev/null");
  for (const auto& entry : std::filesystem::directory_iterator(proc + "/fd"))
    EXPECT_EQ(std::filesystem::read_symlink(entry.path()).string().rfind("pipe:", 0), std::string::npos)
        << "no pipe of its starter stays open";
  EXPECT_EQ(std::filesystem::read_symlink(proc + "/cwd"), "/");
  cpu_set_t engineCpus;
  ASSERT_EQ(sched_getaffinity(engine, sizeof engineCpus, &engineCpus), 0);
  EXPECT_TRUE(CPU_EQUAL(&engineCpus, &allowed)) << "every processor, not its starter's one";
  EXPECT_EQ(environmentOf(engine),
            (std::set<std::string>{"TESSEL_SIM_DIR=" + store.dir(), "TESSEL_SIM_CLOCK=real"}));

  // Nobody reads the board's registers here: frame memory changes because the engine writes it.
  EXPECT_TRUE(store.framesKeepChanging());

  store.board().write(0, 0, 1);
  bool ended = waitFor([&] { return waitpid(engine, &status, WNOHANG) == engine; });
  if (!ended) kill(engine, SIGKILL), waitpid(engine, &status, 0);
  EXPECT_TRUE(ended) << "the engine must end when no capture runs";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(sim::captureEnginePid(store.dir()), 0);
  ProgramResult shown = run("tesselsim", {"status"});
  EXPECT_NE(shown.output.find("engine:  not running (no capture runs)"), std::string::npos) << shown.output;
  EXPECT_NE(shown.output.find("capture idle"), std::string::npos) << shown.output;
}

// The engine is killed under a continuous capture: the next program that uses the board, whatever
// it does with it, starts it again, and frame memory changes again with nobody reading the
// registers.
TEST(CaptureEngine, AKilledEngineComesBackWithTheNextProgramThatUsesTheBoard) {
  struct Use {
    const char* what;
    std::function<void(RealClockStore&)> use;
  };
  const Use uses[] = {
      {"a program opens the board",
       [](RealClockStore&) {
         ProgramResult status = run("tesselctl", {"status"});
         EXPECT_EQ(status.status, 0) << status.errors;
       }},
      {"tesselsim status looks at it",
       [](RealClockStore&) {
         ProgramResult status = run("tesselsim", {"status"});
         EXPECT_NE(status.output.find("engine:  running, process "), std::string::npos) << status.output;
         EXPECT_NE(status.output.find("capture running, continuous"), std::string::npos) << status.output;
       }},
      {"a program that has it open reads a register",
       [](RealClockStore& store) {
         // As a program polling register 0; the engine comes back once a result is overdue.
         EXPECT_TRUE(waitFor([&] {
           for (int i = 0; i < 1000; ++i) store.board().read(0, 1);
           return sim::captureEnginePid(store.dir()) > 0;
         }));
       }},
  };
  for (const Use& use : uses) {
    SCOPED_TRACE(use.what);
    RealClockStore store;
    ASSERT_TRUE(store.board().write(0, kCaptureStart | kContinuousCapture, 1));
    pid_t killed = store.engine();
    ASSERT_GT(killed, 0);
    ASSERT_EQ(kill(killed, SIGKILL), 0);
    ASSERT_EQ(waitpid(killed, nullptr, 0), killed);
    ASSERT_EQ(sim::captureEnginePid(store.dir()), 0);

    use.use(store);
    EXPECT_GT(store.engine(killed), 0) << "no engine came back";
    EXPECT_TRUE(store.framesKeepChanging());
  }
}

// tesselctl and the library copied into bin/ and lib/ of a directory of their own, without
// tesselsim or with it, as a user who copied them elsewhere has them.
class CopiedKit {
 public:
  CopiedKit() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessel-kit-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    std::filesystem::create_directory(dir_ + "/bin");
    std::filesystem::create_directory(dir_ + "/lib");
    copy(binDir() + "/tesselctl", "/bin/tesselctl");
    copy(libDir() + "/libtessel.so.1", "/lib/libtessel.so.1");
  }
  ~CopiedKit() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  CopiedKit(const CopiedKit&) = delete;
  CopiedKit& operator=(const CopiedKit&) = delete;

  const std::string& dir() const { return dir_; }
  void addEngine() { copy(binDir() + "/tesselsim", "/bin/tesselsim"); }
  ProgramResult tesselctl(std::vector<std::string> arguments) const {
    ProgramRun run;
    run.arguments = std::move(arguments);
    run.environment = {{"TESSEL_BIN_DIR", dir_ + "/bin"}};
    return runProgram("tesselctl", run);
  }

 private:
  void copy(const std::string& from, const std::string& to) {
    std::filesystem::copy_file(from, dir_ + to);  // a link's target, with its permissions
  }
  std::string dir_;
};

// Where no engine can be started, a command that starts a capture fails with why, and no capture
// runs: none that would freeze once its program has ended.
TEST(CaptureEngine, ACaptureThatCannotHaveAnEngineDoesNotStart) {
  RealClockStore store;
  CopiedKit kit;
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"capture", "--continuous", "on"}, std::vector<std::string>{"capture"}}) {
    SCOPED_TRACE(command.size() == 1 ? "one shot" : "continuous");
    ProgramResult result = kit.tesselctl(command);
    EXPECT_EQ(result.status, 1) << result.errors;
    EXPECT_NE(result.errors.find(
                  "tesselsim: the capture does not start: the capture engine, tesselsim, is not in " +
                  kit.dir() + "/lib"),
              std::string::npos)
        << result.errors;
    EXPECT_EQ(store.board().peek(0, 1) & kCaptureStart, 0) << "no capture runs";
    EXPECT_EQ(sim::captureEnginePid(store.dir()), 0);
  }
  ProgramResult status = run("tesselsim", {"status"});
  EXPECT_NE(status.output.find("engine:  not running (no capture runs)"), std::string::npos) << status.output;
  EXPECT_NE(status.output.find("capture idle"), std::string::npos) << status.output;

  kit.addEngine();
  ProgramResult started = kit.tesselctl({"capture", "--continuous", "on"});
  EXPECT_EQ(started.status, 0) << "tesselsim beside the library is found: " << started.errors;
  EXPECT_NE(store.board().peek(0, 1) & kCaptureStart, 0);
  EXPECT_GT(store.engine(), 0);
}

}  // namespace
}  // namespace tessel::test
