// Interleaved timing and the rows bench/run.sh reads: one tab-separated line per comparison,
// "row", operation, our nanoseconds, reference, its nanoseconds, ratio, goal (0: none).
#include "bench/support/compare.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace tessel::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Rounds of a comparison, and the least time one batch of calls should take; both can be set from
// the environment (TESSEL_BENCH_ROUNDS, TESSEL_BENCH_BATCH_US) for quicker or steadier runs.
int defaultRounds() {
  const char* value = std::getenv("TESSEL_BENCH_ROUNDS");
  const int n = value != nullptr ? std::atoi(value) : 0;
  return n > 0 ? n : 61;
}

double batchNs() {
  const char* value = std::getenv("TESSEL_BENCH_BATCH_US");
  const double us = value != nullptr ? std::atof(value) : 0;
  return (us > 0 ? us : 500) * 1e3;
}

double timeBatch(const std::function<void()>& op, long calls) {
  const auto start = Clock::now();
  for (long i = 0; i < calls; ++i) op();
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / static_cast<double>(calls);
}

// Calls per batch so that a batch of the slower of the two lasts about batchNs().
long callsPerBatch(const std::function<void()>& ours, const std::function<void()>& reference) {
  for (int i = 0; i < 3; ++i) {  // warm caches and pages, and the first-call work of both
    ours();
    if (reference) reference();
  }
  double slowest = timeBatch(ours, 3);
  if (reference) slowest = std::max(slowest, timeBatch(reference, 3));
  return std::max(1L, static_cast<long>(batchNs() / std::max(slowest, 1.0)));
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

Outcome compare(const Comparison& row, const std::function<void()>& ours,
                const std::function<void()>& reference, int rounds) {
  if (rounds <= 0) rounds = defaultRounds();
  const long calls = callsPerBatch(ours, reference);
  std::vector<double> oursTimes, referenceTimes, ratios;
  for (int round = 0; round < rounds; ++round) {
    double a = 0, b = 0;
    if (!reference) {
      a = timeBatch(ours, calls);
    } else if (round % 2 == 0) {
      a = timeBatch(ours, calls);
      b = timeBatch(reference, calls);
    } else {
      b = timeBatch(reference, calls);
      a = timeBatch(ours, calls);
    }
    oursTimes.push_back(a);
    if (reference) {
      referenceTimes.push_back(b);
      ratios.push_back(a / b);
    }
  }
  Outcome outcome;
  outcome.oursNs = median(oursTimes);
  if (reference) {
    outcome.referenceNs = median(referenceTimes);
    outcome.ratio = median(ratios);
  }
  printRow(row, outcome);
  return outcome;
}

void printRow(const Comparison& row, const Outcome& outcome) {
  std::printf("row\t%s\t%.1f\t%s\t%.1f\t%.3f\t%.2f\n", row.operation.c_str(), outcome.oursNs,
              row.reference.empty() ? "-" : row.reference.c_str(), outcome.referenceNs, outcome.ratio,
              row.goal);
  std::fflush(stdout);
}

void checkPinned(const char* program) {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 1) {
    std::fprintf(stderr, "%s: not pinned to one processor (run it with taskset -c N, as bench/run.sh does)\n",
                 program);
  }
}

}  // namespace tessel::bench
