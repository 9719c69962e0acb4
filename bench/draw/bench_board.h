// A board of a private simulated machine, bound by the process's library state for benchmarks,
// and the bookkeeping that puts each operation's time beside its reference's.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "lib/core/library_state.h"

namespace tessel::bench {

// The process's library state, bound to board 0 of a fresh simulated machine (fast clock) whose
// frame memory is filled with reproducible noise. Made on first use, removed at exit.
LibraryState& boundState();
uint8_t* frameMemory();

// Runs `op` for the benchmark's iterations and gives the mean time of one call in nanoseconds.
template <typename Op>
double timeLoop(benchmark::State& state, Op op) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    op();
    benchmark::ClobberMemory();
  }
  const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() / static_cast<double>(state.iterations());
}

// A reference's time, kept per run; the ratio of an operation is its time over the median of the
// reference's measured repetitions so far (references are registered, so run, first). Runs with
// fewer iterations than the most are the framework's trial runs and do not count.
void recordReference(benchmark::State& state, const std::string& name, double nanoseconds);
void reportRatio(benchmark::State& state, const std::string& reference, double nanoseconds);

}  // namespace tessel::bench
