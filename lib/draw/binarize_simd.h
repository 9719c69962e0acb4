// Internal to binarisation: the SIMD versions of binarizeLines.
#pragma once

#include <cstdint>

namespace tessel::binarize {

#if defined(__x86_64__)
// `lanes` holds the eight lane thresholds of binarize.h.
void linesSse2(const uint8_t* source, uint8_t* destination, int32_t step, const uint8_t lanes[8]);
void linesAvx2(const uint8_t* source, uint8_t* destination, int32_t step, const uint8_t lanes[8]);
#endif

}  // namespace tessel::binarize
