// Side-by-side timing of an operation and its reference in one process: rounds in which each runs
// a batch of calls, the two taking turns to go first, so that whatever the machine does meanwhile
// falls on both alike. Each comparison prints one row for bench/run.sh's table.
#pragma once

#include <functional>
#include <string>

namespace tessel::bench {

struct Comparison {
  std::string operation;  // what a user calls
  std::string reference;  // what the user would call instead
  // Largest ratio (operation over reference) the kit aims at; 0 for a row shown for scale only.
  double goal = 0;
};

struct Outcome {
  double oursNs = 0;       // median time of one call
  double referenceNs = 0;  // median time of one reference call
  double ratio = 0;        // median of the rounds' ratios
};

// Times both side by side and prints the row. `reference` may be empty: the operation's time is
// then shown alone. `rounds` 0 takes the default (61, or TESSEL_BENCH_ROUNDS).
Outcome compare(const Comparison& row, const std::function<void()>& ours,
                const std::function<void()>& reference, int rounds = 0);

// Prints a row measured elsewhere (for instance by timing whole programs).
void printRow(const Comparison& row, const Outcome& outcome);

// Warns on standard error when the process may run on more than one processor: ratios of an
// unpinned process move with the scheduler.
void checkPinned(const char* program);

}  // namespace tessel::bench
