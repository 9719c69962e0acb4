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
void linesAvx512(const uint8_t* source, uint8_t* destination, int32_t step, const uint8_t lanes[8],
                 int32_t lines);
#endif

}  // namespace tessel::binarize
