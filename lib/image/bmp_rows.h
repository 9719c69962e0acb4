// Reading the pixel rows of a BMP file into a rectangle of frame memory as grey values.
#pragma once

#include <cstdint>
#include <span>

#include "lib/core/frame_layout.h"
#include "lib/core/library_state.h"
#include "lib/image/bmp_file.h"

namespace tessel::bmp {

// The bytes of a stored row that the rectangle's columns need, and the bit within the first of
// them where the first column starts.
struct ColumnSpan {
  uint64_t start = 0;
  uint64_t length = 0;
  uint32_t firstBit = 0;
};
ColumnSpan columnSpan(uint16_t bitCount, uint64_t firstColumn, uint64_t columns);

// Where the rows go and how they are stored. The area (x, y, w, h) is not empty and lies in the
// frame; its columns are image columns span-first on.
struct RowPlan {
  MemoryFormat format;
  int32_t x, y, w, h;
  uint64_t rowLength;  // R, the stored row length
  uint16_t bitCount;
  ColumnSpan span;
  Palette palette;
};

// Rows up to this long are read many at a time; longer rows are read only where the rectangle
// needs them.
inline constexpr size_t kLongRow = 64 * 1024;

// Reads the area's rows, bottom row first, and writes their grey values: first the bytes `held`
// (the start of the rows, already read; only for rows up to kLongRow), then on from the file's
// position. A row read short is not written, the rows before it are, and the call fails with
// ErrFileRead (or ErrNoMemory without a working buffer). The line buffer ends as a row-by-row
// load through it leaves it.
bool loadRows(LibraryState& s, platform::File& file, const RowPlan& plan, std::span<const uint8_t> held = {});

// Bytes of a stored row before or after the area's columns that a direct load reads past.
inline constexpr uint64_t kDirectMargin = 64;

// True when the stored rows hold the area's grey values themselves (8-bit pixels, the grey ramp)
// and at most kDirectMargin bytes before and after its columns: they can go from the file
// straight into frame memory.
bool readsDirect(const RowPlan& plan);

// Like loadRows, for a plan that readsDirect and a file known to hold every row the area needs:
// the rows are read straight into their frame lines. A file that shrinks after its length was
// taken, or a device that fails in the middle of a row, leaves the bytes read of that row written,
// within the rectangle; everything else is as loadRows leaves it.
bool loadRowsDirect(LibraryState& s, platform::File& file, const RowPlan& plan);

}  // namespace tessel::bmp
