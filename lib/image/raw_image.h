// Raw frame images: the whole frame to a headerless file and back, in the layout the board's
// registers give at the time of the transfer.
#pragma once

#include <array>
#include <cstdint>

#include "lib/core/library_state.h"

namespace tessel {

// Where each line of a raw image lies in frame memory. The file is the lines in this order,
// nothing before, between or after them.
struct RawLayout {
  uint32_t lineLength = 0;  // 640 bytes, 1280 in 10-bit precision
  uint32_t lineCount = 0;   // 512, or 256 in the single-field formats
  // How many leading lines lie wholly inside the window; a transfer stops at the first that does not.
  uint32_t reachable = 0;
  std::array<uint32_t, 512> offsets{};  // from the memory base
};

// The layout from registers 0 and 1, given how many bytes of the window lie at and after the
// memory base.
RawLayout rawLayout(uint8_t register0, uint8_t register1, uint64_t windowRoom);

// Frame memory to the file, which is replaced whole (see FileSystem::createReplacement); 1, or 0 with
// ErrFileOpen or ErrFileWrite, the old file then as it was. Without a bound window nothing is
// touched: 0 with ErrOutsideFrame.
int32_t storeRawImage(LibraryState& s, const char* path);
// The file to frame memory; 1, or 0 with ErrFileOpen, ErrEndOfFile or ErrFileRead (ErrOutsideFrame
// without a bound window, the file then not opened).
int32_t restoreRawImage(LibraryState& s, const char* path);

}  // namespace tessel
