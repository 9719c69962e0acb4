// BMP transfer: a rectangle of frame memory to an 8-bit grey BMP file, and a BMP file of 1, 4, 8
// or 24 bits per pixel into a rectangle of frame memory as grey values (the green component).
#pragma once

#include <cstdint>

#include "lib/core/library_state.h"

namespace tessel {

// 1, or 0 with ErrTenBitMode, ErrOutsideFrame, ErrFileOpen or ErrFileWrite. The file is replaced
// whole (see FileSystem::createReplacement): a failed save leaves the old one as it was.
int32_t saveBmp(LibraryState& s, const char* path, int32_t x, int32_t y, int32_t w, int32_t h);

// 1, or 0 with ErrTenBitMode, ErrOutsideFrame, ErrFileOpen, ErrFileRead, ErrNoMemory or
// ErrPaletteTooLarge. The image's top-left pixel goes to (x, y); only the part of the rectangle,
// clipped to the frame, that the image covers is written.
int32_t loadBmp(LibraryState& s, const char* path, int32_t x, int32_t y, int32_t w, int32_t h);

// The rectangle check both directions share: registers 0 and 1 read, 8-bit precision, the
// rectangle clipped to the frame (register 0 read again) and a window bound. Returns false with
// the error set.
struct BmpTarget {
  uint8_t register0;   // its memory format, as the clip read it
  int32_t x, y, w, h;  // clipped
};
bool prepareBmpTarget(LibraryState& s, int32_t x, int32_t y, int32_t w, int32_t h, BmpTarget& target);

}  // namespace tessel
