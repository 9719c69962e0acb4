// The SIMD converters: 16 grey bytes a step, spread into pixels by byte shuffles. Only these
// functions are compiled for SSSE3 (target attribute), so the rest of the library runs anywhere.
#include "lib/liveview/converters_simd.h"

#if defined(__x86_64__)
#include <immintrin.h>

#define TESSEL_SSSE3 __attribute__((target("ssse3")))

namespace tessel {

TESSEL_SSSE3 void convertRgb32Simd(const uint8_t* source, uint8_t* destination, int32_t width) {
  // Byte i of each group of four takes source byte (group), the fourth is zero (index with the
  // top bit set).
  const __m128i spread0 = _mm_setr_epi8(0, 0, 0, -1, 1, 1, 1, -1, 2, 2, 2, -1, 3, 3, 3, -1);
  const __m128i spread1 =
      _mm_add_epi8(spread0, _mm_setr_epi8(4, 4, 4, 0, 4, 4, 4, 0, 4, 4, 4, 0, 4, 4, 4, 0));
  const __m128i spread2 =
      _mm_add_epi8(spread1, _mm_setr_epi8(4, 4, 4, 0, 4, 4, 4, 0, 4, 4, 4, 0, 4, 4, 4, 0));
  const __m128i spread3 =
      _mm_add_epi8(spread2, _mm_setr_epi8(4, 4, 4, 0, 4, 4, 4, 0, 4, 4, 4, 0, 4, 4, 4, 0));
  int32_t x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m128i grey = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
    auto* out = reinterpret_cast<__m128i*>(destination + 4 * x);
    _mm_storeu_si128(out + 0, _mm_shuffle_epi8(grey, spread0));
    _mm_storeu_si128(out + 1, _mm_shuffle_epi8(grey, spread1));
    _mm_storeu_si128(out + 2, _mm_shuffle_epi8(grey, spread2));
    _mm_storeu_si128(out + 3, _mm_shuffle_epi8(grey, spread3));
  }
  convertRgb32Plain(source + x, destination + 4 * x, width - x);
}

TESSEL_SSSE3 void convertRgb24Simd(const uint8_t* source, uint8_t* destination, int32_t width) {
  // 16 pixels are 48 bytes: output byte j of the three registers takes source byte j / 3.
  const __m128i spread0 = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
  const __m128i spread1 = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
  const __m128i spread2 = _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
  int32_t x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m128i grey = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
    auto* out = reinterpret_cast<__m128i*>(destination + 3 * x);
    _mm_storeu_si128(out + 0, _mm_shuffle_epi8(grey, spread0));
    _mm_storeu_si128(out + 1, _mm_shuffle_epi8(grey, spread1));
    _mm_storeu_si128(out + 2, _mm_shuffle_epi8(grey, spread2));
  }
  convertRgb24Plain(source + x, destination + 3 * x, width - x);
}

}  // namespace tessel

#else

namespace tessel {

void convertRgb32Simd(const uint8_t* source, uint8_t* destination, int32_t width) {
  convertRgb32Plain(source, destination, width);
}
void convertRgb24Simd(const uint8_t* source, uint8_t* destination, int32_t width) {
  convertRgb24Plain(source, destination, width);
}

}  // namespace tessel

#endif
