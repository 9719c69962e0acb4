// The drawing rectangle is the client area less a 2-pixel border and the header band. Display row
// r of the view comes from pass A (even r) or pass B (odd r), line r / 2 of that pass, so that an
// interlaced frame in Mix shows memory line 3 + r and the separate formats show each field line
// twice (or the two fields woven together).
#include "lib/liveview/view_geometry.h"

#include <algorithm>

#include "board/board_facts.h"

namespace tessel {
namespace {

// The first memory line shown: lines 0-2 carry no picture on the board's video timing.
constexpr uint32_t kFirstShownLine = 3;

// Lines of one pass that can be read whole before `end`.
int64_t linesBefore(uintptr_t source, int32_t width, int32_t step, uintptr_t end) {
  if (source + static_cast<uint32_t>(width) > end) return 0;
  return static_cast<int64_t>((end - source - static_cast<uint32_t>(width)) / static_cast<uint32_t>(step)) +
         1;
}

}  // namespace

ViewGeometry placeView(const platform::ScreenRect& client, const platform::ScreenRect& desktop,
                       int32_t header, const FrameSource& source) {
  ViewGeometry g;
  const int32_t clientWidth = client.right - client.left;
  const int32_t clientHeight = client.bottom - client.top;
  int32_t width = clientWidth - 4;
  int32_t height = clientHeight - 4 - header;
  platform::ScreenRect r{client.left + 2, client.top + header + 2, client.right - 2, client.bottom - 2};

  // Clip to the desktop: the left edge skips source columns, the right and bottom edges shorten.
  int32_t skippedColumns = 0;
  if (r.left < desktop.left) {
    skippedColumns = desktop.left - r.left;
    width -= skippedColumns;
    r.left = desktop.left;
  }
  // A rectangle beyond both sides, or above the top, would reach outside the screen: those edges
  // are clipped as well, the rows above the top skipped like the columns on the left.
  if (r.left + width > desktop.right) {
    width = desktop.right - r.left;
    r.right = desktop.right;
  }
  if (r.top + height > desktop.bottom) {
    height = desktop.bottom - r.top;
    r.bottom = desktop.bottom;
  }
  int32_t skippedRows = 0;
  if (r.top < desktop.top) {
    skippedRows = desktop.top - r.top;
    height -= skippedRows;
    r.top = desktop.top;
  }
  if (width <= 0 || height <= 0 || source.room == 0) return ViewGeometry{};

  const uint32_t page = source.register1 & board::kAccessPageMask;
  const uintptr_t start = source.memoryBase + page * board::kPageSize +
                          static_cast<uint32_t>(skippedColumns) + kFirstShownLine * board::kLinePitch;
  switch ((source.register0 & board::kMemoryFormatMask) >> 1) {
    case 0:  // Mix: the interlaced frame in display order
      g.sourceA = start;
      g.sourceB = start + board::kLinePitch;
      g.sourceStep = 2 * board::kLinePitch;
      break;
    case 1:  // SeparateEven: each even-field line twice
      g.sourceA = g.sourceB = start;
      g.sourceStep = board::kLinePitch;
      break;
    case 2:  // SeparateOdd: each odd-field line twice
      g.sourceA = g.sourceB = start + board::kFieldArea1;
      g.sourceStep = board::kLinePitch;
      break;
    default:  // SeparateFrame: the two field areas woven together
      g.sourceA = start;
      g.sourceB = start + board::kFieldArea1;
      g.sourceStep = board::kLinePitch;
      break;
  }
  if (skippedRows > 0) {
    // The sources of the first row drawn and the one after it, counted before any row is skipped.
    auto unskippedRow = [&](int32_t row) {
      const uintptr_t pass = (row & 1) == 0 ? g.sourceA : g.sourceB;
      return pass + static_cast<uintptr_t>(row >> 1) * g.sourceStep;
    };
    const uintptr_t a = unskippedRow(skippedRows);
    const uintptr_t b = unskippedRow(skippedRows + 1);
    g.sourceA = a;
    g.sourceB = b;
  }

  r.right = r.left + width;
  r.bottom = r.top + height;
  g.rect = r;
  g.width = width;
  g.linesA = (height + 1) / 2;
  g.linesB = height / 2;
  // Each pass reads until its own source line would reach beyond the frame-memory window: in
  // SeparateFrame on the last page, pass B leaves it 256 lines before pass A does.
  const uintptr_t end = source.memoryBase + source.room;
  g.readA =
      static_cast<int32_t>(std::min<int64_t>(g.linesA, linesBefore(g.sourceA, width, g.sourceStep, end)));
  g.readB =
      static_cast<int32_t>(std::min<int64_t>(g.linesB, linesBefore(g.sourceB, width, g.sourceStep, end)));
  return g;
}

}  // namespace tessel
