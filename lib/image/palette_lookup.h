// The grey values of 8-bit palette indices: each byte replaced by its palette entry's grey.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tessel {

// out[j] = greys[indices[j]] for j < count; the fastest path the processor has.
void lookUpGreys(const uint8_t* indices, const std::array<uint8_t, 256>& greys, uint8_t* out, size_t count);

// The same, one pixel at a time: the reference the fast path is held to.
void lookUpGreysScalar(const uint8_t* indices, const std::array<uint8_t, 256>& greys, uint8_t* out,
                       size_t count);

}  // namespace tessel
