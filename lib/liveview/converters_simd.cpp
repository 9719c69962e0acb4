// The SIMD converters: 16 or 32 grey bytes a step, spread into pixels by byte shuffles. Only these
// functions are compiled for SSSE3 or AVX2 (target attributes), so the rest of the library runs on
// any x86-64 processor; which of them runs is asked of the processor once.
#include "lib/liveview/converters_simd.h"

#include "lib/core/cpu_features.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include <algorithm>

#define TESSEL_SSSE3 __attribute__((target("ssse3")))
#define TESSEL_AVX2 __attribute__((target("avx2")))

namespace tessel {

namespace {

// Pixels x, x + 16, ... of the line, 16 at a step, up to the last whole step; gives where it
// stopped. The 16 source bytes stand in both halves of the register; each shuffle spreads four of
// them per half into pixels 0x00vvvvvv (shuffles stay within their half). Streamed, each step
// writes one whole 64-byte line past the cache (its destination must be 64-byte aligned).
template <bool kStreamed>
TESSEL_AVX2 int32_t spreadSixteens(const uint8_t* source, uint8_t* destination, int32_t x, int32_t width) {
  const __m256i spread01 = _mm256_setr_epi8(0, 0, 0, -1, 1, 1, 1, -1, 2, 2, 2, -1, 3, 3, 3, -1,  //
                                            4, 4, 4, -1, 5, 5, 5, -1, 6, 6, 6, -1, 7, 7, 7, -1);
  const __m256i spread23 = _mm256_add_epi8(spread01, _mm256_set1_epi32(0x00080808));
  for (; x + 16 <= width; x += 16) {
    const __m256i grey =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x)));
    auto* out = reinterpret_cast<__m256i*>(destination + 4 * x);
    if constexpr (kStreamed) {
      _mm256_stream_si256(out + 0, _mm256_shuffle_epi8(grey, spread01));
      _mm256_stream_si256(out + 1, _mm256_shuffle_epi8(grey, spread23));
    } else {
      _mm256_storeu_si256(out + 0, _mm256_shuffle_epi8(grey, spread01));
      _mm256_storeu_si256(out + 1, _mm256_shuffle_epi8(grey, spread23));
    }
  }
  return x;
}

}  // namespace

TESSEL_AVX2 void convertRgb32Avx2(const uint8_t* source, uint8_t* destination, int32_t width) {
  const int32_t x = spreadSixteens<false>(source, destination, 0, width);
  if (x < width) convertRgb32Plain(source + x, destination + 4 * x, width - x);
}

TESSEL_AVX2 void convertRgb32Stream(const uint8_t* source, uint8_t* destination, int32_t width) {
  // Only whole, aligned 64-byte lines are streamed: a line written in part would be merged with
  // memory by the processor, which costs more than the cache saves. The pixels before the first
  // such line go the plain way.
  const auto misalignment = reinterpret_cast<uintptr_t>(destination) % 64;
  if (misalignment % 4 != 0) return convertRgb32Avx2(source, destination, width);
  int32_t x = misalignment == 0 ? 0 : std::min<int32_t>(width, static_cast<int32_t>((64 - misalignment) / 4));
  convertRgb32Plain(source, destination, x);
  x = spreadSixteens<true>(source, destination, x, width);
  if (x < width) convertRgb32Plain(source + x, destination + 4 * x, width - x);
}

bool streamingConverterAvailable() { return cpuHasAvx2(); }

void finishStreamedRows() { _mm_sfence(); }

TESSEL_SSSE3 void convertRgb32Ssse3(const uint8_t* source, uint8_t* destination, int32_t width) {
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
  if (x < width) convertRgb32Plain(source + x, destination + 4 * x, width - x);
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
  if (x < width) convertRgb24Plain(source + x, destination + 3 * x, width - x);
}

Rgb32Line bestRgb32Simd() {
  static const Rgb32Line best = cpuHasAvx2() ? convertRgb32Avx2 : convertRgb32Ssse3;
  return best;
}

void convertRgb32Simd(const uint8_t* source, uint8_t* destination, int32_t width) {
  bestRgb32Simd()(source, destination, width);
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
Rgb32Line bestRgb32Simd() { return convertRgb32Plain; }
void convertRgb32Stream(const uint8_t* source, uint8_t* destination, int32_t width) {
  convertRgb32Plain(source, destination, width);
}
bool streamingConverterAvailable() { return false; }
void finishStreamedRows() {}

}  // namespace tessel

#endif
