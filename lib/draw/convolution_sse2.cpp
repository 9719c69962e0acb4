// The filter's row computation with SSE2, 16 pixels a step.
//
// pmaddwd multiplies pairs of signed 16-bit values and adds each pair into a 32-bit lane. Pixels
// (0..255) and weights (-32768..32767) fit 16 bits, each product and each pair's sum fits 32 bits,
// and the nine products reach at most 9 x 255 x 32768 in size, so pairing the nine taps and adding
// the pairs gives exactly the 32-bit sum of the plain rule. Saturating packs then clamp exactly:
// a value beyond the 16-bit range keeps its sign, and the unsigned 8-bit pack maps it to 0 or 255.
#include "lib/draw/convolution_rows.h"

#if defined(__x86_64__)
#include <emmintrin.h>

namespace tessel::filter {
namespace {

__m128i weightPair(int16_t first, int16_t second) {
  const uint32_t lane = uint32_t(uint16_t(first)) | (uint32_t(uint16_t(second)) << 16);
  return _mm_set1_epi32(static_cast<int32_t>(lane));
}

__m128i load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Adds weights x (first, second) of 16 pixels into four sums of four pixels each.
inline void addPair(__m128i first, __m128i second, __m128i weights, __m128i sums[4]) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i low = _mm_unpacklo_epi8(first, second);   // pixels 0-7, bytes interleaved
  const __m128i high = _mm_unpackhi_epi8(first, second);  // pixels 8-15
  sums[0] = _mm_add_epi32(sums[0], _mm_madd_epi16(_mm_unpacklo_epi8(low, zero), weights));
  sums[1] = _mm_add_epi32(sums[1], _mm_madd_epi16(_mm_unpackhi_epi8(low, zero), weights));
  sums[2] = _mm_add_epi32(sums[2], _mm_madd_epi16(_mm_unpacklo_epi8(high, zero), weights));
  sums[3] = _mm_add_epi32(sums[3], _mm_madd_epi16(_mm_unpackhi_epi8(high, zero), weights));
}

}  // namespace

void filterRowSse2(const uint8_t* above, const uint8_t* row, const uint8_t* below, uint8_t* out,
                   const FilterWeights& weights) {
  const auto& w = weights.w;
  // The nine taps in five pairs; the last tap pairs with zero pixels.
  const __m128i w0 = weightPair(w[0][0], w[0][1]);
  const __m128i w1 = weightPair(w[0][2], w[1][0]);
  const __m128i w2 = weightPair(w[1][1], w[1][2]);
  const __m128i w3 = weightPair(w[2][0], w[2][1]);
  const __m128i w4 = weightPair(w[2][2], 0);
  const __m128i zero = _mm_setzero_si128();
  for (int32_t x = 0; x < kFilterWidth; x += 16) {
    __m128i sums[4] = {zero, zero, zero, zero};
    addPair(load16(above + x - 1), load16(above + x), w0, sums);
    addPair(load16(above + x + 1), load16(row + x - 1), w1, sums);
    addPair(load16(row + x), load16(row + x + 1), w2, sums);
    addPair(load16(below + x - 1), load16(below + x), w3, sums);
    addPair(load16(below + x + 1), zero, w4, sums);
    const __m128i first = _mm_packs_epi32(_mm_srai_epi32(sums[0], 8), _mm_srai_epi32(sums[1], 8));
    const __m128i second = _mm_packs_epi32(_mm_srai_epi32(sums[2], 8), _mm_srai_epi32(sums[3], 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(first, second));
  }
}

}  // namespace tessel::filter

#endif
