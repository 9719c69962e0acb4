// The capture engine: a process of the simulated board that writes capture results at video
// timing while no program reads the board, so that a continuous capture goes on after the
// program that started it has ended, as on a real board. With the fast clock no time passes
// between accesses, so no engine is needed or started.
#pragma once

#include <sys/types.h>

#include <string>

namespace tessel::sim {

class Machine;

// Starts the engine of the store in `directory` unless one runs. The engine is `tesselsim engine`,
// detached from the caller: its own session, working directory /, every processor allowed,
// standard descriptors on /dev/null, no descriptor of the caller's kept open, and of the caller's
// environment only what says which store it serves on which clock. Returns once an engine holds
// the store; false with why in `error` when no engine runs and none could be started (tesselsim
// is not found beside the library, or does not start).
bool startCaptureEngine(const std::string& directory, std::string& error);

// Starts the engine of `machine`'s store when a capture runs on one of its boards with the real
// clock and no engine serves it (the engine was killed, say): every program that opens the board
// calls it, so a capture that runs never stays without its engine. False with why in `error` when
// an engine is needed and cannot be started.
bool superviseCaptureEngine(Machine& machine, std::string& error);

// The engine's work (`tesselsim engine`): writes capture results as they fall due on every board
// of the store, and returns when no capture runs, the store is replaced or another engine holds
// the store's engine lock. With `detach`, it first moves to / with every processor allowed, and
// returns at once in the calling process once a child holds the lock and does the work in a
// session of its own. Returns the exit status: 0, or 1 with a message in `error` when the store
// cannot be served.
int runCaptureEngine(const std::string& directory, bool detach, std::string& error);

// The process id of the store's engine: 0 when none runs, -1 when one runs but has not said
// which it is yet.
pid_t captureEnginePid(const std::string& directory);

}  // namespace tessel::sim
