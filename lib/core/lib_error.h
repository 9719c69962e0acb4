// The library's last-error codes, as cgeterr returns them.
#pragma once

#include <cstdint>

namespace tessel {

enum LibError : int32_t {
  ErrNone = 0,             // no operation has failed yet
  ErrTenBitMode = 1,       // the board is in 10-bit precision; the operation needs 8-bit pixels
  ErrOutsideFrame = 2,     // the rectangle or position lies wholly outside the frame
  ErrFileOpen = 3,         // a file cannot be created or opened
  ErrFileRead = 4,         // a read or seek failed, or the file is shorter than its contents
  ErrFileWrite = 5,        // fewer bytes were written than asked
  ErrNoMemory = 6,         // a working buffer cannot be allocated
  ErrPaletteTooLarge = 7,  // a BMP declares more than 256 palette entries
  ErrEndOfFile = 8,        // a raw image ended early and the system reports end of file
};

}  // namespace tessel
