// The filter's row computation with AVX2, 32 pixels a step. Same pairing and clamping as the SSE2
// path (see convolution_sse2.cpp). AVX2 unpacks and packs work within each 128-bit half, and the
// packs undo the unpacks' order, so pixels come out in place without a permute.
//
// Only the functions here are compiled for AVX2 (target attribute), never the whole file, so no
// inline function shared with other files can be emitted with AVX2 instructions.
#include "lib/draw/convolution_rows.h"

#if defined(__x86_64__)
#include <immintrin.h>

#define TESSEL_AVX2 __attribute__((target("avx2")))

namespace tessel::filter {
namespace {

TESSEL_AVX2 inline __m256i weightPair(int16_t first, int16_t second) {
  const uint32_t lane = uint32_t(uint16_t(first)) | (uint32_t(uint16_t(second)) << 16);
  return _mm256_set1_epi32(static_cast<int32_t>(lane));
}

TESSEL_AVX2 inline __m256i load32(const uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Adds weights x (first, second) of 32 pixels into four sums; sum k holds pixels 4k..4k+3 and
// 16+4k..16+4k+3.
TESSEL_AVX2 inline void addPair(__m256i first, __m256i second, __m256i weights, __m256i sums[4]) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i low = _mm256_unpacklo_epi8(first, second);
  const __m256i high = _mm256_unpackhi_epi8(first, second);
  sums[0] = _mm256_add_epi32(sums[0], _mm256_madd_epi16(_mm256_unpacklo_epi8(low, zero), weights));
  sums[1] = _mm256_add_epi32(sums[1], _mm256_madd_epi16(_mm256_unpackhi_epi8(low, zero), weights));
  sums[2] = _mm256_add_epi32(sums[2], _mm256_madd_epi16(_mm256_unpacklo_epi8(high, zero), weights));
  sums[3] = _mm256_add_epi32(sums[3], _mm256_madd_epi16(_mm256_unpackhi_epi8(high, zero), weights));
}

}  // namespace

TESSEL_AVX2 void filterRowAvx2(const uint8_t* above, const uint8_t* row, const uint8_t* below, uint8_t* out,
                               const FilterWeights& weights) {
  const auto& w = weights.w;
  const __m256i w0 = weightPair(w[0][0], w[0][1]);
  const __m256i w1 = weightPair(w[0][2], w[1][0]);
  const __m256i w2 = weightPair(w[1][1], w[1][2]);
  const __m256i w3 = weightPair(w[2][0], w[2][1]);
  const __m256i w4 = weightPair(w[2][2], 0);
  const __m256i zero = _mm256_setzero_si256();
  for (int32_t x = 0; x < kFilterWidth; x += 32) {
    __m256i sums[4] = {zero, zero, zero, zero};
    addPair(load32(above + x - 1), load32(above + x), w0, sums);
    addPair(load32(above + x + 1), load32(row + x - 1), w1, sums);
    addPair(load32(row + x), load32(row + x + 1), w2, sums);
    addPair(load32(below + x - 1), load32(below + x), w3, sums);
    addPair(load32(below + x + 1), zero, w4, sums);
    const __m256i first = _mm256_packs_epi32(_mm256_srai_epi32(sums[0], 8), _mm256_srai_epi32(sums[1], 8));
    const __m256i second = _mm256_packs_epi32(_mm256_srai_epi32(sums[2], 8), _mm256_srai_epi32(sums[3], 8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_packus_epi16(first, second));
  }
}

}  // namespace tessel::filter

#endif
