// The benchmarks' simulated board.
#include "bench/draw/bench_board.h"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "board/board_facts.h"
#include "lib/core/binding.h"
#include "lib/core/frame_memory.h"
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

}  // namespace

LibraryState& boundState() {
  benchBoard();
  return libraryState();
}

uint8_t* frameMemory() { return frameAt(boundState(), 0); }

}  // namespace tessel::bench
