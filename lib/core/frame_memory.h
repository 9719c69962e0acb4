// Byte, word and dword access to frame memory relative to the memory base, and to any address.
#pragma once

#include <cstdint>
#include <cstring>

#include "lib/core/library_state.h"

namespace tessel {

// True when a window is bound: before binding (null) or after a failed mapping (all ones) the
// primitives touch nothing and read 0.
inline bool frameBound(const LibraryState& s) {
  return s.frame.memoryBase != 0 && s.frame.memoryBase != ~uintptr_t{0};
}

inline uint8_t* frameAt(const LibraryState& s, int32_t offset) {
  return reinterpret_cast<uint8_t*>(s.frame.memoryBase + static_cast<intptr_t>(offset));
}

template <typename T>
void writeFrame(LibraryState& s, int32_t offset, T value) {
  if (frameBound(s)) std::memcpy(frameAt(s, offset), &value, sizeof value);
}

template <typename T>
T readFrame(const LibraryState& s, int32_t offset) {
  T value = 0;
  if (frameBound(s)) std::memcpy(&value, frameAt(s, offset), sizeof value);
  return value;
}

}  // namespace tessel
