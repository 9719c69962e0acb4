// Processor feature tests. On x86-64 SSE2 is part of the architecture; AVX2 and AVX-512 are asked
// of the processor once, at run time.
#include "lib/draw/cpu_features.h"

namespace tessel {

#if defined(__x86_64__)

bool cpuHasSse2() { return __builtin_cpu_supports("sse2"); }
bool cpuHasAvx2() { return __builtin_cpu_supports("avx2"); }
bool cpuHasAvx512() {
  static const bool present = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                              __builtin_cpu_supports("avx512vl");
  return present;
}

#else

bool cpuHasSse2() { return false; }
bool cpuHasAvx2() { return false; }
bool cpuHasAvx512() { return false; }

#endif

// The fast paths of binarisation and copy-out need SSE2 (MMX's successor, present with it on
// every x86-64 processor); without it only the plain paths run, which an application may want
// to know.
int32_t checkSimd() { return cpuHasSse2() ? 0 : -1; }

}  // namespace tessel
