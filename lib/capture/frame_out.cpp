// Copying a frame out line by line. Each line is one copy from its memory line: a plain memcpy
// where the stored pixels already are what the caller asked for.
#include "lib/capture/frame_out.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "board/board_facts.h"

namespace tessel::capture {
namespace {

constexpr uint32_t kWidth = board::kVisiblePixels;

// The pitch and the bytes of one stored line.
size_t pitchOf(bool tenBit) { return tenBit ? 2 * size_t{board::kLinePitch} : board::kLinePitch; }

void tenBitToEight(const uint8_t* in, uint8_t* out) {
  for (uint32_t x = 0; x < kWidth; ++x) {
    const uint32_t level = in[2 * x] | uint32_t{in[2 * x + 1]} << 8;
    out[x] = static_cast<uint8_t>(level >> 2);
  }
}

void eightBitToSixteen(const uint8_t* in, uint8_t* out) {
  for (uint32_t x = 0; x < kWidth; ++x) {
    const uint16_t level = static_cast<uint16_t>(in[x] << 2);
    std::memcpy(out + 2 * x, &level, 2);
  }
}

void tenBitToSixteen(const uint8_t* in, uint8_t* out, size_t lineBytes) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, in, lineBytes);  // stored little-endian: already the machine's order
  } else {
    for (uint32_t x = 0; x < kWidth; ++x) {
      const uint16_t level = static_cast<uint16_t>(in[2 * x] | in[2 * x + 1] << 8);
      std::memcpy(out + 2 * x, &level, 2);
    }
  }
}

}  // namespace

size_t frameSpan(MemoryFormat format, bool tenBit) {
  uint32_t last = 0;
  for (uint32_t y = 0; y < frameLines(format); ++y)
    last = std::max(last, memoryLine(format, static_cast<int32_t>(y)));
  return last * pitchOf(tenBit) + (tenBit ? 2 : 1) * size_t{kWidth};
}

size_t frameBytes(MemoryFormat format, uint32_t depth, size_t stride) {
  return (frameLines(format) - 1) * stride + depth / 8 * size_t{kWidth};
}

void copyFrameOut(const FrameSource& source, uint8_t* dst, size_t stride, uint32_t depth) {
  const size_t pitch = pitchOf(source.tenBit);
  const uint32_t lines = frameLines(source.format);
  // The line's byte count is hidden from the compiler: with a size it knows, it inlines the copy
  // as a string move, which is slower on small lines than the C library's memcpy, which picks
  // the widest moves the processor has.
  size_t lineBytes = (source.tenBit ? 2 : 1) * size_t{kWidth};
  asm("" : "+r"(lineBytes));
  // In every format the lines of one parity lie evenly spaced: line y is at the memory line of
  // y's parity plus y / 2 steps. The layout is asked for the first three lines only.
  const uint8_t* firstOfParity[2] = {source.page + memoryLine(source.format, 0) * pitch,
                                     source.page + memoryLine(source.format, 1) * pitch};
  const size_t pairStep = (memoryLine(source.format, 2) - memoryLine(source.format, 0)) * pitch;
  for (uint32_t y = 0; y < lines; ++y) {
    const uint8_t* in = firstOfParity[y & 1] + (y >> 1) * pairStep;
    uint8_t* out = dst + y * stride;
    if (depth == 8) {
      if (source.tenBit) {
        tenBitToEight(in, out);
      } else {
        std::memcpy(out, in, lineBytes);
      }
    } else if (source.tenBit) {
      tenBitToSixteen(in, out, lineBytes);
    } else {
      eightBitToSixteen(in, out);
    }
  }
}

}  // namespace tessel::capture
