// Runs a continuous capture of the generated scene at the real clock in a store of its own and
// watches the capture engine: how many frames it writes a second (the video rate is 29.97) and
// how much processor time it takes for that (from /proc, user + system). Nothing here reads the
// board's registers, so all capture work is the engine's.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "board/board_facts.h"
#include "sim/capture_engine.h"
#include "sim/machine.h"

using namespace tessel;
using Clock = std::chrono::steady_clock;

namespace {

// User + system time of a process, in seconds.
double cpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  // Fields after the command: state is field 3, utime 14, stime 15.
  const char* at = text.c_str() + close + 2;
  unsigned long utime = 0, stime = 0;
  if (std::sscanf(at, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2) return -1;
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Result {
  double duePerSecond;
  double writtenPerSecond;
  double coreShare;
};

Result measure(sim::Machine& machine, const std::string& dir, uint8_t reg2, double seconds) {
  sim::Board& board = machine.board(0);
  board.write(2, reg2, 1);
  board.write(0, board::kCaptureStart | board::kContinuousCapture, 1);
  pid_t engine = 0;
  for (int i = 0; i < 2000 && (engine = sim::captureEnginePid(dir)) <= 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (engine <= 0) {
    std::fprintf(stderr, "capture_engine_bench: no capture engine started\n");
    std::exit(1);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the engine settles

  // The capture record counts the results that fell due and those written; a writer that falls
  // behind skips to the latest. This process only sleeps meanwhile.
  sim::CaptureRecord before = board.capture();
  double cpuStart = cpuSeconds(engine);
  auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  double cpu = cpuSeconds(engine) - cpuStart;
  sim::CaptureRecord after = board.capture();
  board.write(0, 0, 1);
  for (int i = 0; i < 2000 && sim::captureEnginePid(dir) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return {(after.results - before.results) / elapsed, (after.written - before.written) / elapsed,
          cpu / elapsed};
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
  if (seconds <= 0) seconds = 5.0;
  std::string dir =
      (std::filesystem::temp_directory_path() / ("tessel-bench-" + std::to_string(getpid()))).string();
  ::mkdir(dir.c_str(), 0700);
  setenv("TESSEL_SIM_DIR", dir.c_str(), 1);
  setenv("TESSEL_SIM_CLOCK", "real", 1);
  sim::MachineConfig config;
  config.clock = sim::ClockMode::Real;
  std::string error;
  if (!sim::Machine::initialise(dir, config, error)) {
    std::fprintf(stderr, "capture_engine_bench: %s\n", error.c_str());
    return 1;
  }
  auto machine = sim::Machine::open(dir, error);
  if (!machine) {
    std::fprintf(stderr, "capture_engine_bench: %s\n", error.c_str());
    return 1;
  }
  std::printf("continuous capture of the scene, real clock, %.0f s each (video rate 29.97 frames/s)\n",
              seconds);
  std::printf("%-12s %8s %10s %15s %12s\n", "averaging", "due/s", "written/s", "frames taken/s",
              "engine core");
  struct Case {
    const char* name;
    uint8_t reg2;
    uint32_t frames;
  } cases[] = {{"off", 0x08, 1}, {"16 frames", 0x0C, 16}, {"256 frames", 0x4E, 256}};
  for (const Case& c : cases) {
    Result r = measure(*machine, dir, c.reg2, c.frames == 256 ? std::max(seconds, 20.0) : seconds);
    std::printf("%-12s %8.2f %10.2f %15.2f %11.1f%%\n", c.name, r.duePerSecond, r.writtenPerSecond,
                r.writtenPerSecond * c.frames, 100.0 * r.coreShare);
  }
  machine.reset();
  std::filesystem::remove_all(dir);
  return 0;
}
