// Internal to the filter: the padded line stores the fast paths read, and their row filters.
#pragma once

#include <cstdint>

#include "lib/draw/convolution.h"

namespace tessel::filter {

// A line store holds one unfiltered line with kLinePad bytes either side (room for the widest
// load at either end); the byte before
// pixel 0 repeats pixel 0 and the byte after pixel 639 repeats pixel 639, so a row filter reads
// columns -1 and 640 like any other.
inline constexpr int32_t kLinePad = 64;
inline constexpr int32_t kPaddedLine = kLinePad + kFilterWidth + kLinePad;

// Computes the 640 filtered pixels of one line into `out` from the padded stores of the line
// above, the line itself and the line below (each pointing at its pixel 0).
using RowFilter = void (*)(const uint8_t* above, const uint8_t* row, const uint8_t* below, uint8_t* out,
                           const FilterWeights& weights);

#if defined(__x86_64__)
void filterRowSse2(const uint8_t* above, const uint8_t* row, const uint8_t* below, uint8_t* out,
                   const FilterWeights& weights);
void filterRowAvx2(const uint8_t* above, const uint8_t* row, const uint8_t* below, uint8_t* out,
                   const FilterWeights& weights);
void filterRowAvx512(const uint8_t* above, const uint8_t* row, const uint8_t* below, uint8_t* out,
                     const FilterWeights& weights);
#endif

}  // namespace tessel::filter
