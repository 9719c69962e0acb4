// File steps that must move exactly as far as asked: a short read or a move that lands elsewhere
// is a failure.
#pragma once

#include <cstdint>

#include "platform/file.h"

namespace tessel {

inline bool readExactly(platform::File& file, void* buffer, size_t size) {
  size_t got = 0;
  return file.read(buffer, size, got) && got == size;
}

inline bool seekExactly(platform::File& file, int64_t position) {
  int64_t landed = -1;
  return file.seek(position, landed) && landed == position;
}

inline bool skipForward(platform::File& file, uint64_t distance) {
  if (distance == 0) return true;
  if (distance > static_cast<uint64_t>(INT64_MAX)) return false;
  int64_t landed = -1;
  return file.skip(static_cast<int64_t>(distance), landed);
}

}  // namespace tessel
