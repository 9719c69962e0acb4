// What the processor offers the fast processing paths.
#pragma once

#include <cstdint>

namespace tessel {

// SIMD instruction sets the processing paths are built for.
bool cpuHasSse2();
bool cpuHasAvx2();

// checkMMX: 0 when the processor has the instructions the fast paths need, -1 when it does not.
int32_t checkSimd();

}  // namespace tessel
