// Internal to binarisation: the SIMD versions of binarizeLines.
#pragma once

#include <cstdint>

namespace tessel::binarize {

#if defined(__x86_64__)
// `lanes` holds the eight lane thresholds of binarize.h; `lines` lines are binarised.
void linesSse2(const uint8_t* source, uint8_t* destination, int32_t step, const uint8_t lanes[8],
               int32_t lines);
void linesAvx2(const uint8_t* source, uint8_t* destination, int32_t step, const uint8_t lanes[8],
               int32_t lines);
// `backward`: byte output is written from the last line, each line from its right end (packed
// output, an eighth of the size, always goes forward); the caller makes sure the output is the same
// as forward.
void linesAvx512(const uint8_t* source, uint8_t* destination, int32_t step, const uint8_t lanes[8],
                 int32_t lines, bool backward);
#endif

}  // namespace tessel::binarize
