// Copy-out of a page of frame memory into a caller's buffer (transVdata).
#pragma once

#include <cstdint>

#include "lib/core/library_state.h"

namespace tessel {

inline constexpr int32_t kCopyLines = 500;

// Copies `lines` lines of `lineBytes` bytes, `sourcePitch` bytes apart from `source`; after each
// line `step` bytes of the destination are skipped.
void copyLines(const uint8_t* source, int32_t sourcePitch, int32_t lineBytes, uint8_t* destination,
               int32_t step, int32_t lines = kCopyLines);

// transVdata: copies the first 500 lines of page (page AND 3) into the caller's buffer, 640 bytes
// a line (1280 when the board is in 10-bit precision, whose pages are 0x100000 bytes apart and
// lines 2048), and returns the page's byte offset from the memory base. Only lines that lie
// wholly inside the board's window are read; the destination lines of the others are left as
// they were (in 10-bit precision pages 2 and 3 lie past the window's end, and with the memory
// base on a later page fewer lines follow it). Writes nothing when no frame memory is bound.
int32_t copyPage(LibraryState& s, int32_t page, uint8_t* destination, int32_t step);

}  // namespace tessel
