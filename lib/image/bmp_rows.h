// Reading the pixel rows of a BMP file into a rectangle of frame memory as grey values.
#pragma once

#include <cstdint>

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

// Reads the area's rows, bottom row first, from the file's position (the first of them) and
// writes their grey values. A row read short is not written, the rows before it are, and the
// call fails with ErrFileRead (or ErrNoMemory without a working buffer). The line buffer ends as
// a row-by-row load through it leaves it.
bool loadRows(LibraryState& s, platform::File& file, const RowPlan& plan);

// The same for rows already in memory, `rows` at the area's bottom row; rows no longer than
// kLongRow. The line buffer ends as loadRows leaves it.
void storeRows(LibraryState& s, const uint8_t* rows, const RowPlan& plan);

}  // namespace tessel::bmp
