// The 3 x 3 filter of the whole frame (cconvm), in place, exact to its integer rule.
#pragma once

#include <cstdint>

#include "lib/core/library_state.h"

namespace tessel {

inline constexpr int32_t kFilterWidth = 640;
inline constexpr int32_t kFilterLines = 512;

// The nine weights of a kernel record, in units of 1/256: rows top, middle, bottom; columns
// left, centre, right. The record's fourth word of each row plays no part.
struct FilterWeights {
  int16_t w[3][3];
};
FilterWeights weightsOf(const int16_t record[12]);

// Ways of computing the same result. Reference is the plain scalar rule; the others must match it
// byte for byte on every input. A path the processor lacks runs as Reference.
enum class FilterPath : uint8_t { Reference, Sse2, Avx2, Avx512 };
bool filterPathAvailable(FilterPath path);
FilterPath fastestFilterPath();  // chosen from the processor once

// Filters the 640 x 512 pixels of `picture` (lines 1024 bytes apart) in place: each pixel becomes
// clamp(sum of weight x neighbour >> 8, 0, 255) over its unfiltered 3 x 3 neighbourhood, borders
// replicated. Products and sum are 32-bit signed, the shift arithmetic (rounds toward minus
// infinity). Extra memory is a few line stores on the stack.
void filterPicture(uint8_t* picture, const FilterWeights& weights, FilterPath path);

// cconvm: keeps a copy of the record in the library and filters the 512 lines at the memory base
// as one picture, whatever the memory format or precision. Returns 1.
int32_t filterFrame(LibraryState& s, const int16_t record[12]);

}  // namespace tessel
