// Rectangle fill: paints a rectangle of frame memory with one intensity by XOR, OR or SET.
#pragma once

#include <cstdint>

#include "lib/core/library_state.h"

namespace tessel {

// Paints the rectangle (x, y, width, height), given in the lines of the current memory format and
// trimmed to the frame, combining the low byte of `intensity` with each pixel by the rule in the
// low byte of `mode`: 0 XOR, 1 OR, 2 and 3 SET.
//
// Returns 1 when the trimmed rectangle was painted. Returns 0 without writing anything when
//  - the mode's low byte is 4 or more (no rule; the error code is left alone, registers are not read),
//  - the board is in 10-bit precision (ErrTenBitMode, tested before the rectangle),
//  - nothing of the rectangle lies in the frame (ErrOutsideFrame),
//  - no frame memory is bound (ErrOutsideFrame, as for every operation without a window).
// Addressing starts at the memory base itself; the access page plays no part.
int32_t fillRect(LibraryState& s, int32_t x, int32_t y, int32_t width, int32_t height, int32_t intensity,
                 int32_t mode);

}  // namespace tessel
