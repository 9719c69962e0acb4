// Green bytes of 24-bit pixels. With SSSE3, 16 pixels (48 bytes) become 16 greens with three
// byte shuffles; the tail and processors without it take the plain loop.
#include "lib/image/green_channel.h"

#include "lib/core/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TESSEL_GREEN_SSSE3 1
#endif

namespace tessel {

void extractGreensScalar(const uint8_t* pixels, uint8_t* out, size_t count) {
  for (size_t j = 0; j < count; ++j) out[j] = pixels[3 * j + 1];
}

#ifdef TESSEL_GREEN_SSSE3
namespace {

// Greens lie at bytes 1, 4, ... 46 of each 48: five in the first 16 bytes, six in the next 16
// (at 0, 3, ... 15 of them) and five in the last (at 2, 5, ... 14). Index -1 gives 0.
[[gnu::target("ssse3")]] size_t extractGreensSsse3(const uint8_t* pixels, uint8_t* out, size_t count) {
  const __m128i first = _mm_setr_epi8(1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i second = _mm_setr_epi8(-1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1);
  const __m128i third = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14);
  size_t j = 0;
  for (; j + 16 <= count; j += 16) {
    const uint8_t* p = pixels + 3 * j;
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    const __m128i greens = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, first), _mm_shuffle_epi8(b, second)),
                                        _mm_shuffle_epi8(c, third));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), greens);
  }
  return j;
}

}  // namespace
#endif

void extractGreens(const uint8_t* pixels, uint8_t* out, size_t count) {
  size_t done = 0;
#ifdef TESSEL_GREEN_SSSE3
  if (cpuHasSsse3()) done = extractGreensSsse3(pixels, out, count);
#endif
  extractGreensScalar(pixels + 3 * done, out + done, count - done);
}

}  // namespace tessel
