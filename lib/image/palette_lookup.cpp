// Palette lookup of 8-bit pixels. With AVX-512's byte permutes (VBMI) the 256 greys sit in four
// registers and 64 pixels take two two-table permutes (index bits 0-6) and a blend on bit 7; the
// last pixels of a row go through a masked load and store. Other processors take the plain loop.
#include "lib/image/palette_lookup.h"

#include "lib/core/cpu_features.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define TESSEL_LOOKUP_VBMI 1
#endif

namespace tessel {

void lookUpGreysScalar(const uint8_t* indices, const std::array<uint8_t, 256>& greys, uint8_t* out,
                       size_t count) {
  for (size_t j = 0; j < count; ++j) out[j] = greys[indices[j]];
}

#ifdef TESSEL_LOOKUP_VBMI
namespace {

// The greys of 64 indices from the four registers that hold the 256 greys.
[[gnu::target("avx512f,avx512bw,avx512vbmi")]] inline __m512i look(__m512i index, const __m512i (&greys)[4]) {
  const __m512i lower = _mm512_permutex2var_epi8(greys[0], index, greys[1]);
  const __m512i upper = _mm512_permutex2var_epi8(greys[2], index, greys[3]);
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), lower, upper);
}

[[gnu::target("avx512f,avx512bw,avx512vbmi")]] void lookUpGreysVbmi(const uint8_t* indices,
                                                                    const std::array<uint8_t, 256>& table,
                                                                    uint8_t* out, size_t count) {
  const __m512i greys[4] = {_mm512_loadu_si512(table.data()), _mm512_loadu_si512(table.data() + 64),
                            _mm512_loadu_si512(table.data() + 128), _mm512_loadu_si512(table.data() + 192)};
  size_t j = 0;
  for (; j + 64 <= count; j += 64) _mm512_storeu_si512(out + j, look(_mm512_loadu_si512(indices + j), greys));
  if (j < count) {
    const __mmask64 rest = (uint64_t{1} << (count - j)) - 1;  // fewer than 64 left
    _mm512_mask_storeu_epi8(out + j, rest, look(_mm512_maskz_loadu_epi8(rest, indices + j), greys));
  }
}

}  // namespace
#endif

void lookUpGreys(const uint8_t* indices, const std::array<uint8_t, 256>& greys, uint8_t* out, size_t count) {
#ifdef TESSEL_LOOKUP_VBMI
  if (cpuHasAvx512Vbmi()) {
    lookUpGreysVbmi(indices, greys, out, count);
    return;
  }
#endif
  lookUpGreysScalar(indices, greys, out, count);
}

}  // namespace tessel
