// What the processor offers the fast processing paths.
#pragma once

#include <cstdint>

namespace tessel {

// SIMD instruction sets the processing paths are built for, asked of the processor when a path
// is first chosen (not when the library is loaded: each question to the processor may trap to a
// hypervisor, and most programs never process an image). AVX2 and AVX-512 count only when the
// operating system saves their registers; AVX-512 counts as present when its byte and word
// instructions and their 128/256-bit forms (foundation, BW, VL) all are.
bool cpuHasSse2();
bool cpuHasSsse3();
bool cpuHasAvx2();
bool cpuHasAvx512();
// AVX-512 as above with its byte permutes (VBMI).
bool cpuHasAvx512Vbmi();

// checkMMX: 0 when the processor has the instructions the fast paths need, -1 when it does not.
int32_t checkSimd();

}  // namespace tessel
