// Copy-out of a page. Each line is one call of the C library's memcpy, which moves the bytes at
// least as fast as any hand-written SIMD loop would.
#include "lib/draw/frame_copy.h"

#include "board/board_facts.h"
#include "lib/core/library_copy.h"
#include "lib/core/port_access.h"
#include "lib/draw/window_lines.h"

namespace tessel {

void copyLines(const uint8_t* source, int32_t sourcePitch, int32_t lineBytes, uint8_t* destination,
               int32_t step, int32_t lines) {
  auto* const copy = libraryMemcpy;
  const size_t length = static_cast<size_t>(lineBytes);
  const intptr_t advance = lineBytes + intptr_t{step};
  for (int32_t y = 0; y < lines; ++y) {
    copy(destination, source, length);
    source += sourcePitch;
    destination += advance;
  }
}

int32_t copyPage(LibraryState& s, int32_t page, uint8_t* destination, int32_t step) {
  const uint8_t register1 = readRegister(s, board::kRegister1);
  const bool tenBit = (register1 & board::kTenBitPrecision) != 0;
  const uint32_t pixelBytes = tenBit ? 2 : 1;
  const uint32_t offset = pixelBytes * static_cast<uint32_t>(page & 3) * board::kPageSize;
  const int32_t pitch = static_cast<int32_t>(pixelBytes * board::kLinePitch);
  const int32_t lineBytes = static_cast<int32_t>(pixelBytes * board::kVisiblePixels);
  const LineRun run = pageLinesInWindow(s, offset, pitch, lineBytes, kCopyLines, &register1);
  if (run.count > 0) {
    copyLines(frameAt(s, 0) + offset + intptr_t{run.first} * pitch, pitch, lineBytes,
              destination + intptr_t{run.first} * (lineBytes + intptr_t{step}), step, run.count);
  }
  return static_cast<int32_t>(offset);
}

}  // namespace tessel
