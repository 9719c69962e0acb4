// The library's own processor query against the compiler's: both must see the same processor.
#include "lib/core/cpu_features.h"

#include <gtest/gtest.h>

namespace tessel {
namespace {

#if defined(__x86_64__)
TEST(CpuFeatures, AgreeWithTheCompilersQuery) {
  EXPECT_EQ(cpuHasSse2(), static_cast<bool>(__builtin_cpu_supports("sse2")));
  EXPECT_EQ(cpuHasSsse3(), static_cast<bool>(__builtin_cpu_supports("ssse3")));
  EXPECT_EQ(cpuHasAvx2(), static_cast<bool>(__builtin_cpu_supports("avx2")));
  EXPECT_EQ(cpuHasAvx512(), __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                __builtin_cpu_supports("avx512vl"));
  EXPECT_EQ(cpuHasAvx512Vbmi(), cpuHasAvx512() && __builtin_cpu_supports("avx512vbmi"));
  EXPECT_EQ(checkSimd(), 0);
}
#endif

}  // namespace
}  // namespace tessel
