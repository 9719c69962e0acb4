// Copies of frame-memory lines through the C library's memcpy.
#pragma once

#include <cstddef>
#include <cstring>

namespace tessel {

// GCC turns a memcpy whose size it can bound (a line of 640 or 1280 bytes, a row no longer than
// the line buffer) into an inlined `rep movs`, which on some processors takes half as long again
// as the C library's copy. Reaching memcpy through a pointer the compiler cannot see through keeps
// the library's copy.
inline void* (*volatile libraryMemcpy)(void*, const void*, size_t) = std::memcpy;

inline void copyLine(void* to, const void* from, size_t size) { libraryMemcpy(to, from, size); }

}  // namespace tessel
