// Merging a rendered text box into 8-bit frame memory, one line at a time through a one-line mask.
#pragma once

#include <cstdint>

#include "lib/core/frame_layout.h"
#include "lib/core/library_state.h"
#include "platform/font_rasterizer.h"

namespace tessel {

enum class TextRule : uint8_t {
  Xor = 0,  // b XOR v on text pixels
  Or = 1,   // b OR v on text pixels
  Set = 2,  // v on text pixels, 0 on the rest of the box
  Box = 3,  // v on every pixel of the box
};

// The most pixels one mask line holds, and its bytes.
inline constexpr int32_t kMaskLinePixels = 640;
inline constexpr size_t kMaskLineBytes = kMaskLinePixels / 8;

// Packs the first `width` pixels of a rendered line into mask bits, most significant bit first:
// 1 for every pixel that is not the white background.
void packMaskLine(const uint8_t* rendered, int32_t width, uint8_t* mask);

// Writes the box (already cut to the frame) with its top-left corner at (x, y) of the frame.
void mergeTextBox(LibraryState& s, MemoryFormat format, const platform::GreyBitmap& box, int32_t x, int32_t y,
                  uint8_t intensity, TextRule rule);

}  // namespace tessel
