// Binarisation with SSE2 (16 pixels a step), AVX2 (32) and AVX-512 (64). SSE2 and AVX2 compare
// bytes as unsigned by flipping their top bit on both sides and comparing signed; AVX-512 has an
// unsigned compare. The lane thresholds repeat every eight pixels, so a register holds them two,
// four or eight times over. The mask of a compare (movemask, or AVX-512's mask register) has the
// leftmost pixel in bit 0: the packed layout itself.
//
// The AVX2 and AVX-512 functions alone are compiled for their instructions (target attribute), so
// nothing shared with other files is emitted with them.
#include "lib/draw/binarize_simd.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include <cstring>

#include "board/board_facts.h"
#include "lib/draw/binarize.h"

#define TESSEL_AVX2 __attribute__((target("avx2")))
#define TESSEL_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl")))

namespace tessel::binarize {
namespace {

constexpr int32_t kPackedLine = kBinarizeWidth / 8;

// The source lines are 1024 bytes apart with 384 unread bytes between them, a gap that keeps the
// processor's own prefetch from running ahead; asking for the line after next keeps the loads of
// the SSE2 and AVX2 paths fed (measured: about a fifth off the time of a page). The AVX-512 path
// asks for the line four ahead, one 64-byte step at a time, when it writes packed output (measured:
// about a tenth off); its byte output, which writes eight times as much, measured slower with it.
// A prefetch never faults, whatever the address.
constexpr int32_t kPrefetchLines = 2;
constexpr int32_t kAvx512PrefetchLines = 4;

inline void prefetchLine(const uint8_t* pixels) {
  const uint8_t* ahead = pixels + kPrefetchLines * board::kLinePitch;
  for (int32_t x = 0; x < kBinarizeWidth; x += 64)
    _mm_prefetch(reinterpret_cast<const char*>(ahead + x), _MM_HINT_T0);
}

uint64_t lanesWord(const uint8_t lanes[8]) {
  uint64_t word;
  std::memcpy(&word, lanes, sizeof word);
  return word;
}

}  // namespace

void linesSse2(const uint8_t* source, uint8_t* destination, int32_t step, const uint8_t lanes[8],
               int32_t lines) {
  const __m128i bias = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i limit = _mm_xor_si128(_mm_set1_epi64x(static_cast<int64_t>(lanesWord(lanes))), bias);
  const bool packed = step == kPackedOutput;
  for (int32_t y = 0; y < lines; ++y) {
    const uint8_t* pixels = source + y * board::kLinePitch;
    prefetchLine(pixels);
    for (int32_t x = 0; x < kBinarizeWidth; x += 16) {
      const __m128i p = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + x)), bias);
      const __m128i above = _mm_cmpgt_epi8(p, limit);
      if (packed) {
        const auto bits = static_cast<uint16_t>(_mm_movemask_epi8(above));
        std::memcpy(destination + x / 8, &bits, sizeof bits);
      } else {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + x), above);
      }
    }
    destination += packed ? kPackedLine : kBinarizeWidth + intptr_t{step};
  }
}

TESSEL_AVX2 void linesAvx2(const uint8_t* source, uint8_t* destination, int32_t step, const uint8_t lanes[8],
                           int32_t lines) {
  const __m256i bias = _mm256_set1_epi8(static_cast<char>(0x80));
  const __m256i limit = _mm256_xor_si256(_mm256_set1_epi64x(static_cast<int64_t>(lanesWord(lanes))), bias);
  const bool packed = step == kPackedOutput;
  for (int32_t y = 0; y < lines; ++y) {
    const uint8_t* pixels = source + y * board::kLinePitch;
    prefetchLine(pixels);
    if (packed) {
      // The masks of two compares go out as one 8-byte word: half the stores of a 4-byte word
      // each. Measured beside the 4-byte stores, in fresh processes taking turns on a busy
      // machine: 5-8 us a page instead of 10-20 us, at every destination offset tried.
      for (int32_t x = 0; x < kBinarizeWidth; x += 64) {
        const __m256i p =
            _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + x)), bias);
        const __m256i q =
            _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + x + 32)), bias);
        const uint64_t bits =
            static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(p, limit))) |
            uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(q, limit)))} << 32;
        std::memcpy(destination + x / 8, &bits, sizeof bits);
      }
      destination += kPackedLine;
    } else {
      for (int32_t x = 0; x < kBinarizeWidth; x += 32) {
        const __m256i p =
            _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + x)), bias);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + x), _mm256_cmpgt_epi8(p, limit));
      }
      destination += kBinarizeWidth + intptr_t{step};
    }
  }
}

namespace {

// The AVX-512 loop, forward or (byte output only) backward: from the last line, each line from
// its right end, so that the processor's prefetch sees a descending stream. The loops over a line
// stay rolled: GCC unrolls them into ten steps, which measured up to a tenth slower than the loop.
template <bool Packed, bool Backward>
TESSEL_AVX512 void avx512Lines(const uint8_t* source, uint8_t* destination, intptr_t outputLine,
                               __m512i limit, int32_t lines) {
  static_assert(!(Packed && Backward));
  for (int32_t i = 0; i < lines; ++i) {
    const int32_t y = Backward ? lines - 1 - i : i;
    const uint8_t* pixels = source + intptr_t{y} * board::kLinePitch;
    uint8_t* output = destination + y * outputLine;
#pragma GCC unroll 1
    for (int32_t j = 0; j < kBinarizeWidth; j += 64) {
      const int32_t x = Backward ? kBinarizeWidth - 64 - j : j;
      const __mmask64 above = _mm512_cmpgt_epu8_mask(_mm512_loadu_si512(pixels + x), limit);
      if constexpr (Packed) {
        _mm_prefetch(reinterpret_cast<const char*>(pixels + kAvx512PrefetchLines * board::kLinePitch + x),
                     _MM_HINT_T0);
        const uint64_t bits = _cvtmask64_u64(above);
        std::memcpy(output + x / 8, &bits, sizeof bits);
      } else {
        _mm512_storeu_si512(output + x, _mm512_movm_epi8(above));
      }
    }
  }
}

}  // namespace

TESSEL_AVX512 void linesAvx512(const uint8_t* source, uint8_t* destination, int32_t step,
                               const uint8_t lanes[8], int32_t lines, bool backward) {
  const __m512i limit = _mm512_set1_epi64(static_cast<int64_t>(lanesWord(lanes)));
  if (step == kPackedOutput) return avx512Lines<true, false>(source, destination, kPackedLine, limit, lines);
  const intptr_t outputLine = kBinarizeWidth + intptr_t{step};
  if (backward) return avx512Lines<false, true>(source, destination, outputLine, limit, lines);
  avx512Lines<false, false>(source, destination, outputLine, limit, lines);
}

}  // namespace tessel::binarize

#endif
