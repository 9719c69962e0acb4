// Where the live view draws and what it reads: the drawing rectangle on the desktop, the two
// passes over every second display line, and the frame-memory walks by memory format.
#pragma once

#include <cstdint>

#include "platform/display.h"

namespace tessel {

// The board as the view reads it: the memory base, the bytes of the window from it to its end,
// and registers 0 and 1 (memory format and access page).
struct FrameSource {
  uintptr_t memoryBase = 0;
  uint64_t room = 0;
  uint8_t register0 = 0;
  uint8_t register1 = 0;
};

struct ViewGeometry {
  platform::ScreenRect rect;  // the drawing rectangle on the desktop, inside it
  int32_t width = 0;          // pixels of each line
  int32_t linesA = 0;         // pass A: display rows 0, 2, 4, ...
  int32_t linesB = 0;         // pass B: display rows 1, 3, 5, ...
  // The first lines of each pass whose source lies inside the frame-memory window; the lines after
  // them have nothing to show and are cleared. Each pass ends where its own walk leaves the window.
  int32_t readA = 0;
  int32_t readB = 0;
  uintptr_t sourceA = 0;
  uintptr_t sourceB = 0;
  int32_t sourceStep = 0;  // bytes from one line of a pass to the next
  bool empty() const { return width <= 0 || linesA <= 0; }
};

// The frame-memory bytes that display row r of the view shows, rows 2i and 2i + 1 being lines i of
// passes A and B; null for a row whose source would lie beyond the frame-memory window.
inline const uint8_t* rowSource(const ViewGeometry& g, int32_t r) {
  const bool passA = (r & 1) == 0;
  if ((r >> 1) >= (passA ? g.readA : g.readB)) return nullptr;
  const uintptr_t pass = passA ? g.sourceA : g.sourceB;
  return reinterpret_cast<const uint8_t*>(pass + static_cast<uintptr_t>(r >> 1) * g.sourceStep);
}

// The drawing rectangle of a client area (desktop coordinates) that leaves `header` lines free at
// its top, clipped to the desktop, and the walk through frame memory that fills it. Rows and
// columns that would lie outside the desktop are left out; rows whose source would lie beyond the
// frame-memory window stay in the rectangle without a source. The result is empty when nothing
// remains, or when no frame memory is bound.
ViewGeometry placeView(const platform::ScreenRect& client, const platform::ScreenRect& desktop,
                       int32_t header, const FrameSource& source);

}  // namespace tessel
