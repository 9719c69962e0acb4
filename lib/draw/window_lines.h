// Which lines of a page lie in the board's window: the page operations touch those and no others.
#pragma once

#include <algorithm>
#include <cstdint>

#include "lib/core/frame_memory.h"
#include "lib/core/port_access.h"

namespace tessel {

// Lines first .. first + count - 1 of a page lie wholly inside the window.
struct LineRun {
  int32_t first = 0;
  int32_t count = 0;
};

// The run among `lines` lines of `lineBytes` bytes, `pitch` bytes apart, the first at `offset`
// from the memory base, that lies inside the window of `before` bytes before the base and `after`
// bytes from it on. The lines inside a window are always one run, since the window is one piece.
inline LineRun linesInWindow(int64_t offset, int64_t pitch, int64_t lineBytes, int32_t lines, uint64_t before,
                             uint64_t after) {
  const int64_t low = -static_cast<int64_t>(before);
  const int64_t high = static_cast<int64_t>(after) - lineBytes;  // the last start that fits
  if (high < low) return {};
  // first: the least y with offset + y pitch >= low; last: the greatest with offset + y pitch <= high.
  const int64_t first = offset >= low ? 0 : (low - offset + pitch - 1) / pitch;
  const int64_t last = offset > high ? -1 : std::min<int64_t>(lines - 1, (high - offset) / pitch);
  if (last < first) return {};
  return {static_cast<int32_t>(first), static_cast<int32_t>(last - first + 1)};
}

// The same for the board bound now. Register 1 tells where the base lies in the window when the
// program mapped the window itself; it is read only then, unless the caller has read it already.
inline LineRun pageLinesInWindow(LibraryState& s, int64_t offset, int64_t pitch, int64_t lineBytes,
                                 int32_t lines, const uint8_t* register1 = nullptr) {
  if (!frameBound(s)) return {};
  uint8_t r1 = 0;
  if (s.mappedWindow == 0) r1 = register1 != nullptr ? *register1 : readRegister(s, 1);
  return linesInWindow(offset, pitch, lineBytes, lines, windowRoomBeforeBase(s, r1),
                       windowRoomAfterBase(s, r1));
}

}  // namespace tessel
