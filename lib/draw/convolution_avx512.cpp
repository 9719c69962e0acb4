// The filter's row computation with AVX-512 (BW), 64 pixels a step. Same pairing and clamping as
// the SSE2 path (see convolution_sse2.cpp); unpacks and packs work within each 128-bit quarter,
// and the packs undo the unpacks' order, so pixels come out in place without a permute.
//
// Only the functions here are compiled for AVX-512 (target attribute), never the whole file, so no
// inline function shared with other files can be emitted with AVX-512 instructions.
#include "lib/draw/convolution_rows.h"

#if defined(__x86_64__)
#include <immintrin.h>

#define TESSEL_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl")))

namespace tessel::filter {
namespace {

TESSEL_AVX512 inline __m512i weightPair(int16_t first, int16_t second) {
  const uint32_t lane = uint32_t(uint16_t(first)) | (uint32_t(uint16_t(second)) << 16);
  return _mm512_set1_epi32(static_cast<int32_t>(lane));
}

TESSEL_AVX512 inline __m512i load64(const uint8_t* p) { return _mm512_loadu_si512(p); }

// Adds weights x (first, second) of 64 pixels into four sums; within each 128-bit quarter q, sum k
// holds pixels 16q + 4k .. 16q + 4k + 3.
TESSEL_AVX512 inline void addPair(__m512i first, __m512i second, __m512i weights, __m512i sums[4]) {
  const __m512i zero = _mm512_setzero_si512();
  const __m512i low = _mm512_unpacklo_epi8(first, second);
  const __m512i high = _mm512_unpackhi_epi8(first, second);
  sums[0] = _mm512_add_epi32(sums[0], _mm512_madd_epi16(_mm512_unpacklo_epi8(low, zero), weights));
  sums[1] = _mm512_add_epi32(sums[1], _mm512_madd_epi16(_mm512_unpackhi_epi8(low, zero), weights));
  sums[2] = _mm512_add_epi32(sums[2], _mm512_madd_epi16(_mm512_unpacklo_epi8(high, zero), weights));
  sums[3] = _mm512_add_epi32(sums[3], _mm512_madd_epi16(_mm512_unpackhi_epi8(high, zero), weights));
}

// The sum shifted right arithmetically by 8. The zero-masking form with every lane kept is the
// same instruction; GCC 12's unmasked form warns of an uninitialised operand inside its header.
TESSEL_AVX512 inline __m512i shiftDown(__m512i sum) { return _mm512_maskz_srai_epi32(0xFFFF, sum, 8); }

}  // namespace

TESSEL_AVX512 void filterRowAvx512(const uint8_t* above, const uint8_t* row, const uint8_t* below,
                                   uint8_t* out, const FilterWeights& weights) {
  const auto& w = weights.w;
  const __m512i w0 = weightPair(w[0][0], w[0][1]);
  const __m512i w1 = weightPair(w[0][2], w[1][0]);
  const __m512i w2 = weightPair(w[1][1], w[1][2]);
  const __m512i w3 = weightPair(w[2][0], w[2][1]);
  const __m512i w4 = weightPair(w[2][2], 0);
  const __m512i zero = _mm512_setzero_si512();
  for (int32_t x = 0; x < kFilterWidth; x += 64) {
    __m512i sums[4] = {zero, zero, zero, zero};
    addPair(load64(above + x - 1), load64(above + x), w0, sums);
    addPair(load64(above + x + 1), load64(row + x - 1), w1, sums);
    addPair(load64(row + x), load64(row + x + 1), w2, sums);
    addPair(load64(below + x - 1), load64(below + x), w3, sums);
    addPair(load64(below + x + 1), zero, w4, sums);
    const __m512i first = _mm512_packs_epi32(shiftDown(sums[0]), shiftDown(sums[1]));
    const __m512i second = _mm512_packs_epi32(shiftDown(sums[2]), shiftDown(sums[3]));
    _mm512_storeu_si512(out + x, _mm512_packus_epi16(first, second));
  }
}

}  // namespace tessel::filter

#endif
