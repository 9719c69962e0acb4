// The benchmarks' simulated board and reference times.
#include "bench/draw/bench_board.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>
#include <vector>

#include "lib/core/binding.h"
#include "lib/core/frame_memory.h"
#include "board/board_facts.h"
#include "sim/machine.h"

namespace tessel::bench {
namespace {

struct BenchBoard {
  BenchBoard() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessel-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir = pattern;
    setenv("TESSEL_SIM_DIR", dir.c_str(), 1);
    sim::MachineConfig config;
    config.clock = sim::ClockMode::Fast;
    std::string error;
    if (!sim::Machine::initialise(dir, config, error)) throw std::runtime_error(error);
    uintptr_t base = 0;
    uint16_t io = 0;
    openFrame(libraryState(), board::kDeviceId, 0, &base, &io);
    if (!frameBound(libraryState())) throw std::runtime_error("no frame memory");
    std::mt19937 random(1);
    uint8_t* frame = frameAt(libraryState(), 0);
    for (uint32_t i = 0; i < board::kWindowSize; ++i) frame[i] = static_cast<uint8_t>(random());
  }
  ~BenchBoard() {
    closeFrame(libraryState(), libraryState().frame.memoryBase);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::string dir;
};

BenchBoard& benchBoard() {
  static BenchBoard board;
  return board;
}

struct Run {
  benchmark::IterationCount iterations;
  double nanoseconds;
};

std::map<std::string, std::vector<Run>>& referenceTimes() {
  static std::map<std::string, std::vector<Run>> times;
  return times;
}

}  // namespace

LibraryState& boundState() {
  benchBoard();
  return libraryState();
}

uint8_t* frameMemory() { return frameAt(boundState(), 0); }

void recordReference(benchmark::State& state, const std::string& name, double nanoseconds) {
  referenceTimes()[name].push_back({state.iterations(), nanoseconds});
}

void reportRatio(benchmark::State& state, const std::string& reference, double nanoseconds) {
  auto found = referenceTimes().find(reference);
  if (found == referenceTimes().end()) return;
  benchmark::IterationCount most = 0;
  for (const Run& run : found->second) most = std::max(most, run.iterations);
  std::vector<double> times;
  for (const Run& run : found->second) {
    if (run.iterations == most) times.push_back(run.nanoseconds);
  }
  std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
  state.counters["x_" + reference] = nanoseconds / times[times.size() / 2];
}

}  // namespace tessel::bench
