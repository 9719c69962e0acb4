// Loading a BMP file into a rectangle of frame memory. The file's fields are not trusted: sizes
// are computed in 64 bits, rows of any length load (very long ones read only where the rectangle
// needs them), a pixel naming an entry beyond the palette is 0, and nothing is written outside
// the clipped rectangle. Every exit closes the file and releases the buffers.
#include <algorithm>
#include <span>

#include "lib/core/frame_layout.h"
#include "lib/core/frame_memory.h"
#include "lib/core/lib_error.h"
#include "lib/image/bmp_file.h"
#include "lib/image/bmp_rows.h"
#include "lib/image/bmp_transfer.h"
#include "lib/image/file_steps.h"

namespace tessel {
namespace {

// The headers and the largest palette the loader takes.
constexpr size_t kStartSize = bmp::kHeadersSize + bmp::kGreyPaletteSize;

// True when the file is known to hold the area's every row from `rowsStart` on.
bool holdsRows(platform::File& file, uint64_t rowsStart, const bmp::RowPlan& plan) {
  uint64_t bytes = 0;
  return file.size(bytes) && bytes >= rowsStart && (bytes - rowsStart) / plan.rowLength >= uint64_t(plan.h);
}

}  // namespace

int32_t loadBmp(LibraryState& s, const char* path, int32_t x0, int32_t y0, int32_t w0, int32_t h0) {
  BmpTarget area;
  if (!prepareBmpTarget(s, x0, y0, w0, h0, area)) return 0;
  auto file = s.env.files->openReadUnchecked(path);
  if (!file) {
    s.fail(ErrFileOpen);
    return 0;
  }
  // The file must hold the 54 header bytes, and the palette's entries when it has one; a failure
  // after them shows when the rows are read. The info header's own size field moves nothing: the
  // palette follows its 40 bytes. The first request asks for no more than the headers and the
  // largest palette: the rows of a saved file start right after them and may go straight to frame
  // memory from there.
  uint8_t start[kStartSize];
  size_t got = 0;
  const bool ok = file->readOnce(start, kStartSize, got);
  if (!ok && got == 0 && platform::lastError() == platform::kErrorIsDirectory) {
    s.fail(ErrFileOpen);  // a directory opens, but is no file
    return 0;
  }
  if (ok && got < kStartSize) {
    size_t more = 0;
    file->read(start + got, kStartSize - got, more);
    got += more;
  }
  if (got < bmp::kHeadersSize) {
    s.fail(ErrFileRead);
    return 0;
  }
  const bmp::Info info = bmp::parseHeaders(start, start + bmp::kFileHeaderSize);
  if (int64_t{x0} + info.width <= 0 || int64_t{y0} + info.height <= 0) {
    s.fail(ErrOutsideFrame);
    return 0;
  }
  // The part of the clipped rectangle that the image covers; empty only when W or H is not
  // positive (the clipped rectangle starts at or right of the image's left edge and top).
  const int64_t w = std::min<int64_t>(area.w, int64_t{x0} + info.width - area.x);
  const int64_t h = std::min<int64_t>(area.h, int64_t{y0} + info.height - area.y);

  bmp::RowPlan plan{memoryFormatOf(area.register0), area.x, area.y, 0, 0, 0, info.bitCount, {}, {}};
  if (bmp::carriesNoPalette(info.dataOffset)) {
    if (info.bitCount != 24) plan.palette = bmp::defaultPalette(info.bitCount);
  } else {
    if (info.coloursUsed > bmp::kPaletteEntries) {
      s.fail(ErrPaletteTooLarge);
      return 0;
    }
    const uint32_t entries = bmp::paletteEntriesHeld(info, got);
    if (got < bmp::kHeadersSize + entries * bmp::kEntrySize) {
      s.fail(ErrFileRead);
      return 0;
    }
    plan.palette = bmp::filePalette(start + bmp::kHeadersSize, entries);
  }
  uint64_t skipBytes = 0;
  bool skipFits = true;
  if (w > 0 && h > 0) {
    plan.w = static_cast<int32_t>(w);
    plan.h = static_cast<int32_t>(h);
    plan.rowLength = bmp::storedRowLength(info.width, info.bitCount);
    plan.span = bmp::columnSpan(info.bitCount, static_cast<uint64_t>(area.x - int64_t{x0}), plan.w);
    // Rows are stored bottom-up: those below the area are skipped.
    const uint64_t below = static_cast<uint64_t>(int64_t{info.height} - (int64_t{area.y} + h - y0));
    skipFits = !__builtin_mul_overflow(below, plan.rowLength, &skipBytes);
  }
  if (w > 0 && h > 0) prepareRectWrite(s, plan.format, plan.x, plan.y, plan.w, plan.h);
  uint64_t rowsStart = 0;
  if (w > 0 && h > 0 && skipFits &&
      !__builtin_add_overflow(uint64_t{info.dataOffset}, skipBytes, &rowsStart)) {
    // Rows that hold grey values go straight to frame memory, but only from a file known to hold
    // them all: a row read short must not be written, and a direct read would already have put
    // its bytes there.
    if (bmp::readsDirect(plan) && holdsRows(*file, rowsStart, plan)) {
      if (rowsStart != got && !seekExactly(*file, static_cast<int64_t>(rowsStart))) {
        s.fail(ErrFileRead);
        return 0;
      }
      return bmp::loadRowsDirect(s, *file, plan) ? 1 : 0;
    }
    // Rows that start within the first read are taken from there and read on from the file's
    // position, where that read ended.
    if (rowsStart <= got && plan.rowLength <= bmp::kLongRow) {
      const std::span<const uint8_t> held(start + rowsStart, got - rowsStart);
      return bmp::loadRows(s, *file, plan, held) ? 1 : 0;
    }
  }
  // The file stands where the first read ended.
  if (info.dataOffset != got && !seekExactly(*file, info.dataOffset)) {
    s.fail(ErrFileRead);
    return 0;
  }
  if (w <= 0 || h <= 0) return 1;  // an image without columns or rows writes nothing
  if (!skipFits || !skipForward(*file, skipBytes)) {
    s.fail(ErrFileRead);
    return 0;
  }
  return bmp::loadRows(s, *file, plan) ? 1 : 0;
}

}  // namespace tessel
