// A board of a private simulated machine, bound by the process's library state, for benchmarks of
// the library's modules (below its exports).
#pragma once

#include <cstdint>

#include "lib/core/library_state.h"

namespace tessel::bench {

// The process's library state, bound to board 0 of a fresh simulated machine (fast clock) whose
// frame memory is filled with reproducible noise. Made on first use, removed at exit.
LibraryState& boundState();
uint8_t* frameMemory();

}  // namespace tessel::bench
