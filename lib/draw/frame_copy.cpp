// Copy-out of a page. Each line is one memcpy, which moves the bytes at least as fast as any
// hand-written SIMD loop would.
#include "lib/draw/frame_copy.h"

#include <cstring>

#include "lib/core/frame_memory.h"
#include "lib/core/port_access.h"
#include "board/board_facts.h"

namespace tessel {

void copyLines(const uint8_t* source, int32_t sourcePitch, int32_t lineBytes, uint8_t* destination,
               int32_t step) {
  for (int32_t y = 0; y < kCopyLines; ++y) {
    std::memcpy(destination, source, static_cast<size_t>(lineBytes));
    source += sourcePitch;
    destination += lineBytes + intptr_t{step};
  }
}

int32_t copyPage(LibraryState& s, int32_t page, uint8_t* destination, int32_t step) {
  const bool tenBit = (readRegister(s, board::kRegister1) & board::kTenBitPrecision) != 0;
  const uint32_t pixelBytes = tenBit ? 2 : 1;
  const uint32_t offset = pixelBytes * static_cast<uint32_t>(page & 3) * board::kPageSize;
  if (frameBound(s)) {
    copyLines(frameAt(s, 0) + offset, static_cast<int32_t>(pixelBytes * board::kLinePitch),
              static_cast<int32_t>(pixelBytes * board::kVisiblePixels), destination, step);
  }
  return static_cast<int32_t>(offset);
}

}  // namespace tessel
