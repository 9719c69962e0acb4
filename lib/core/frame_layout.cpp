// Frame-memory layout and clipping.
#include "lib/core/frame_layout.h"

#include <algorithm>
#include <cstdint>

#include "board/board_facts.h"
#include "lib/core/frame_memory.h"
#include "lib/core/lib_error.h"
#include "lib/core/port_access.h"

namespace tessel {

int32_t lineCount(MemoryFormat format) {
  return format == MemoryFormat::SeparateEven || format == MemoryFormat::SeparateOdd ? 256 : 512;
}

void prepareRectWrite(const LibraryState& s, MemoryFormat format, int32_t x, int32_t y, int32_t w, int32_t h) {
  // The first and last line of each field are among the first two and the last two lines.
  uint32_t first = UINT32_MAX, end = 0;
  for (int32_t line : {y, y + std::min(h, 2) - 1, y + std::max(h - 2, 0), y + h - 1}) {
    const uint32_t offset = pixelOffset(format, false, x, line);
    first = std::min(first, offset);
    end = std::max(end, offset + static_cast<uint32_t>(w));
  }
  prepareFrameWrite(s, first, end - first);
}

bool clipRect(MemoryFormat format, int32_t& x, int32_t& y, int32_t& w, int32_t& h) {
  // 64-bit arithmetic: a rectangle near the ends of the 32-bit range must not wrap into the frame.
  const int64_t width = kFrameWidth;
  const int64_t height = lineCount(format);
  int64_t cx = x, cy = y, cw = w, ch = h;
  if (cx >= width || cx + cw <= 0 || cw <= 0 || cy >= height || cy + ch <= 0 || ch <= 0) return false;
  if (cx + cw > width) cw = width - cx;
  if (cx < 0) {
    cw += cx;
    cx = 0;
  }
  if (cy + ch > height) ch = height - cy;
  if (cy < 0) {
    ch += cy;
    cy = 0;
  }
  x = static_cast<int32_t>(cx);
  y = static_cast<int32_t>(cy);
  w = static_cast<int32_t>(cw);
  h = static_cast<int32_t>(ch);
  return true;
}

FrameRegisters readFrameRegisters(LibraryState& s) {
  uint8_t r0 = readRegister(s, 0);
  uint8_t r1 = readRegister(s, 1);
  return {memoryFormatOf(r0), (r1 & board::kTenBitPrecision) != 0,
          static_cast<uint8_t>(r1 & board::kAccessPageMask)};
}

bool ClipRect(LibraryState& s, int32_t& x, int32_t& y, int32_t& w, int32_t& h) {
  return clipRect(memoryFormatOf(readRegister(s, 0)), x, y, w, h);
}

std::optional<MemoryFormat> eightBitFormat(LibraryState& s, RegisterOrder order) {
  if (order == RegisterOrder::FormatFirst) readRegister(s, board::kRegister0);
  if (readRegister(s, board::kRegister1) & board::kTenBitPrecision) {
    s.fail(ErrTenBitMode);
    return std::nullopt;
  }
  if (order == RegisterOrder::PrecisionFirst) readRegister(s, board::kRegister0);
  return memoryFormatOf(readRegister(s, board::kRegister0));
}

}  // namespace tessel
