// Processor feature tests: the processor is asked once, on the first test, with the two cpuid
// leaves the tests need (1 and 7) and the operating system's register-saving mask (XCR0).
#include "lib/core/cpu_features.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace tessel {

#if defined(__x86_64__)
namespace {

struct ProcessorFeatures {
  bool ssse3 = false;
  bool avx2 = false;
  bool avx512 = false;
  bool avx512Vbmi = false;
};

// XCR0 bits: SSE and AVX state (1, 2); AVX-512 opmask and upper register state (5, 6, 7).
constexpr uint64_t kYmmState = 0x06;
constexpr uint64_t kZmmState = 0xE6;

[[gnu::target("xsave")]] uint64_t savedRegisterStates() { return __builtin_ia32_xgetbv(0); }

ProcessorFeatures askProcessor() {
  ProcessorFeatures f;
  const unsigned highestLeaf = __get_cpuid_max(0, nullptr);
  if (highestLeaf < 1) return f;
  unsigned a = 0, b = 0, c = 0, d = 0;
  __cpuid(1, a, b, c, d);
  f.ssse3 = (c & bit_SSSE3) != 0;
  const uint64_t states = (c & bit_OSXSAVE) != 0 ? savedRegisterStates() : 0;
  const bool avx = (c & bit_AVX) != 0 && (states & kYmmState) == kYmmState;
  if (highestLeaf < 7) return f;
  __cpuid_count(7, 0, a, b, c, d);
  f.avx2 = avx && (b & bit_AVX2) != 0;
  const unsigned avx512 = bit_AVX512F | bit_AVX512BW | bit_AVX512VL;
  f.avx512 = avx && (states & kZmmState) == kZmmState && (b & avx512) == avx512;
  f.avx512Vbmi = f.avx512 && (c & bit_AVX512VBMI) != 0;
  return f;
}

const ProcessorFeatures& processorFeatures() {
  static const ProcessorFeatures features = askProcessor();
  return features;
}

}  // namespace

// SSE2 is part of the x86-64 architecture: there is nothing to ask.
bool cpuHasSse2() { return true; }
bool cpuHasSsse3() { return processorFeatures().ssse3; }
bool cpuHasAvx2() { return processorFeatures().avx2; }
bool cpuHasAvx512() { return processorFeatures().avx512; }
bool cpuHasAvx512Vbmi() { return processorFeatures().avx512Vbmi; }

#else

bool cpuHasSse2() { return false; }
bool cpuHasSsse3() { return false; }
bool cpuHasAvx2() { return false; }
bool cpuHasAvx512() { return false; }
bool cpuHasAvx512Vbmi() { return false; }

#endif

// The fast paths of binarisation and copy-out need SSE2 (MMX's successor, present with it on
// every x86-64 processor); without it only the plain paths run, which an application may want
// to know.
int32_t checkSimd() { return cpuHasSse2() ? 0 : -1; }

}  // namespace tessel
