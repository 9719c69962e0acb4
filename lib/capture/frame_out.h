// A frame of frame memory copied out into a caller's buffer: the picture in display order (the
// line order of the BMP save), 8-bit or 16-bit pixels, the caller's stride.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/core/frame_layout.h"

namespace tessel::capture {

// Where a frame lies and how its pixels are stored.
struct FrameSource {
  const uint8_t* page = nullptr;  // the start of the page the frame was captured into
  MemoryFormat format = MemoryFormat::Mix;
  bool tenBit = false;  // two bytes a pixel, little-endian, 0..1023
};

// Lines of the frame: 512, or 256 for the formats that keep one field.
inline uint32_t frameLines(MemoryFormat format) { return static_cast<uint32_t>(lineCount(format)); }
// Bytes the frame spans from its page's start: the last line's end.
size_t frameSpan(MemoryFormat format, bool tenBit);
// Bytes a caller's buffer needs for the frame at `depth` bits (8 or 16) and `stride`.
size_t frameBytes(MemoryFormat format, uint32_t depth, size_t stride);

// Copies every line of the frame into `dst` (line y at dst + y x stride): at depth 8 one byte a
// pixel (a 10-bit level keeps its upper 8 bits, as 8-bit precision would have stored it), at
// depth 16 two bytes a pixel in the machine's order holding the 10-bit level (an 8-bit level is
// shifted up by 2, so that both precisions give levels of one scale). The caller checked depth,
// stride and buffer size.
void copyFrameOut(const FrameSource& source, uint8_t* dst, size_t stride, uint32_t depth);

}  // namespace tessel::capture
