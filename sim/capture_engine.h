// The capture engine: a process of the simulated board that writes capture results at video
// timing while no program reads the board, so that a continuous capture goes on after the
// program that started it has ended, as on a real board. With the fast clock no time passes
// between accesses, so no engine is needed or started.
#pragma once

#include <sys/types.h>

#include <string>

namespace tessel::sim {

// Starts the engine of the store in `directory` unless one runs. The engine is `tesselsim engine`,
// detached from the caller: its own session, standard descriptors on /dev/null, no descriptor of
// the caller's kept open. Returns at once; false when no engine runs and none could be started.
bool startCaptureEngine(const std::string& directory);

// The engine's work (`tesselsim engine`): writes capture results as they fall due on every board
// of the store, and returns when no capture runs, the store is replaced or another engine holds
// the store's engine lock. Returns the exit status.
int runCaptureEngine(const std::string& directory);

// The process id of the store's engine: 0 when none runs, -1 when one runs but has not said
// which it is yet.
pid_t captureEnginePid(const std::string& directory);

}  // namespace tessel::sim
