// Where each pixel lies in frame memory, by memory format and precision, and the clip rule of the
// rectangle operations. The one place that knows the layout.
#pragma once

#include <cstdint>
#include <optional>

#include "board/board_facts.h"
#include "lib/core/library_state.h"

namespace tessel {

enum class MemoryFormat : uint8_t {
  Mix = 0,            // one interlaced frame, 512 lines in display order
  SeparateEven = 2,   // the even field alone, 256 lines in field area 0
  SeparateOdd = 4,    // the odd field alone, 256 lines in field area 1
  SeparateFrame = 6,  // both fields apart: even lines in area 0, odd lines in area 1
};

inline constexpr int32_t kFrameWidth = 640;

inline MemoryFormat memoryFormatOf(uint8_t register0) { return static_cast<MemoryFormat>(register0 & 6); }

// Lines of the frame in this format: 512, or 256 for the single-field formats.
int32_t lineCount(MemoryFormat format);

// The memory line (0-511) that holds frame line y (0 .. lineCount - 1). Inline, as the
// transfers ask once a row.
inline uint32_t memoryLine(MemoryFormat format, int32_t y) {
  const auto line = static_cast<uint32_t>(y);
  switch (format) {
    case MemoryFormat::SeparateOdd:
      return 256 + line;
    case MemoryFormat::SeparateFrame:
      return (line & 1) ? 256 + (line - 1) / 2 : line / 2;
    default:
      return line;
  }
}

// Byte offset of pixel (x, y) from the memory base. In 10-bit precision a pixel takes two bytes
// and a memory line 2048, so field area 1 lies at 0x80000.
inline uint32_t pixelOffset(MemoryFormat format, bool tenBit, int32_t x, int32_t y) {
  const uint32_t offset = static_cast<uint32_t>(x) + board::kLinePitch * memoryLine(format, y);
  return tenBit ? 2 * offset : offset;
}

// Announces to the bound board's driver that an 8-bit rectangle (inside the frame, not empty) is
// about to be written in bulk: the bytes from its first to its last, which span both field areas
// when the format puts its lines in both (see prepareFrameWrite).
void prepareRectWrite(const LibraryState& s, MemoryFormat format, int32_t x, int32_t y, int32_t w, int32_t h);

// Trims the rectangle to the frame in place; false when nothing of it lies in the frame.
bool clipRect(MemoryFormat format, int32_t& x, int32_t& y, int32_t& w, int32_t& h);

// The register fields that decide addressing, as the board holds them now.
struct FrameRegisters {
  MemoryFormat format;
  bool tenBit;
  uint8_t accessPage;
};
FrameRegisters readFrameRegisters(LibraryState& s);

// ClipRect as the operations call it: reads register 0 for the format, then clips.
bool ClipRect(LibraryState& s, int32_t& x, int32_t& y, int32_t& w, int32_t& h);

// The order an 8-bit operation reads the addressing registers in: the rectangle operations (fill,
// BMP transfer) read register 0 and then register 1, text drawing register 1 first.
enum class RegisterOrder : uint8_t { FormatFirst, PrecisionFirst };

// The memory format an 8-bit operation both clips and addresses by. Reads registers 0 and 1 in
// the given order and then register 0 once more for the clip, and returns that last format: the
// line count clipped to and the addressing then agree even when another program changes the
// format between the reads, so no line lands beyond the page. In 10-bit precision it returns
// nothing, with ErrTenBitMode set and register 0 not read again.
std::optional<MemoryFormat> eightBitFormat(LibraryState& s, RegisterOrder order);

}  // namespace tessel
