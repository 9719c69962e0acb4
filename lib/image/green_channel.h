// The green bytes of packed 24-bit pixels (blue, green, red), the grey values of a 24-bit image.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessel {

// out[j] = pixels[3 j + 1] for j < count; the fastest path the processor has.
void extractGreens(const uint8_t* pixels, uint8_t* out, size_t count);

// The same, one pixel at a time: the reference the fast path is held to.
void extractGreensScalar(const uint8_t* pixels, uint8_t* out, size_t count);

}  // namespace tessel
