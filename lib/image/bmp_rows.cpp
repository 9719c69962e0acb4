// BMP pixel rows into frame memory. Rows that hold grey values as they are stored are read
// straight into their frame lines; other rows up to 64 KB long are read many at a time (a whole
// frame's in one request) and converted; longer rows are read only where the rectangle needs
// them. Whatever the path, the observable result is that of reading row by row through the line
// buffer.
#include "lib/image/bmp_rows.h"

#include <sys/uio.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

#include "lib/core/frame_memory.h"
#include "lib/core/lib_error.h"
#include "lib/core/library_copy.h"
#include "lib/image/file_steps.h"
#include "lib/image/green_channel.h"
#include "lib/image/palette_lookup.h"
#include "lib/image/read_buffer.h"

namespace tessel::bmp {
namespace {

// Rows are read many at a time into a buffer of up to kReadBuffer bytes.
constexpr size_t kReadBuffer = 4 * 1024 * 1024;

// Grey values of `columns` pixels from the span of a stored row.
void convertRow(const uint8_t* span, const RowPlan& plan, uint8_t* out) {
  const int32_t columns = plan.w;
  const uint16_t bitCount = plan.bitCount;
  const Palette& palette = plan.palette;
  if (bitCount == 0) {
    std::memset(out, palette.greyOf(0), static_cast<size_t>(columns));  // zero-bit fields name entry 0
  } else if (bitCount == 8) {
    if (palette.greyRamp) {
      copyLine(out, span, static_cast<size_t>(columns));
    } else {
      lookUpGreys(span, palette.green, out, static_cast<size_t>(columns));
    }
  } else if (bitCount == 24) {
    extractGreens(span, out, static_cast<size_t>(columns));
  } else if (bitCount < 8) {
    // Fields run from the most significant bit of each byte; with 3, 5, 6 or 7 bits a field may
    // straddle two bytes.
    const uint32_t mask = (1u << bitCount) - 1;
    for (int32_t j = 0; j < columns; ++j) {
      const uint64_t bit = plan.span.firstBit + uint64_t{bitCount} * j;
      const size_t byte = bit / 8;
      const uint32_t within = bit % 8;
      uint32_t pair = uint32_t{span[byte]} << 8;
      if (within + bitCount > 8) pair |= span[byte + 1];
      out[j] = palette.greyOf(static_cast<uint8_t>((pair >> (16 - within - bitCount)) & mask));
    }
  } else {
    std::memset(out, 0, static_cast<size_t>(columns));
  }
}

// Frame memory of the i-th row read, counting from the bottom of the area.
uint8_t* rowTarget(LibraryState& s, const RowPlan& plan, int32_t i) {
  const int32_t line = plan.y + plan.h - 1 - i;
  return frameAt(s, static_cast<int32_t>(pixelOffset(plan.format, false, plan.x, line)));
}

void storeRow(LibraryState& s, const RowPlan& plan, int32_t i, const uint8_t* span) {
  convertRow(span, plan, rowTarget(s, plan, i));
}

bool loadShortRows(LibraryState& s, platform::File& file, const RowPlan& plan,
                   std::span<const uint8_t> held) {
  const size_t length = plan.rowLength;
  const size_t kept = std::min(length, kLineBufferSize);
  const int32_t rowsPerRead = static_cast<int32_t>(std::min<size_t>(plan.h, kReadBuffer / length));
  // Rows start on a cache line when their length is a multiple of it (24-bit rows of a multiple
  // of 64 pixels), for the copy into the buffer and the conversion out of it.
  const ReadBuffer buffer(rowsPerRead * length);
  if (!buffer) {
    s.fail(ErrNoMemory);
    return false;
  }
  uint8_t* chunk = buffer.data();
  for (int32_t i = 0; i < plan.h;) {
    const int32_t rows = std::min(rowsPerRead, plan.h - i);
    const size_t wanted = rows * length;
    size_t got = std::min(held.size(), wanted);
    if (got > 0) std::memcpy(chunk, held.data(), got);
    held = held.subspan(got);
    size_t more = 0;
    const bool ok = got == wanted || file.read(chunk + got, wanted - got, more);
    got += more;
    const size_t whole = got / length;
    for (size_t k = 0; k < whole; ++k)
      storeRow(s, plan, i + static_cast<int32_t>(k), chunk + k * length + plan.span.start);
    if (!ok || got < wanted) {
      if (whole > 0) std::memcpy(s.lineBuffer().data(), chunk + (whole - 1) * length, kept);
      std::memcpy(s.lineBuffer().data(), chunk + whole * length, std::min(got - whole * length, kept));
      s.fail(ErrFileRead);
      return false;
    }
    std::memcpy(s.lineBuffer().data(), chunk + (rows - 1) * length, kept);
    i += rows;
  }
  return true;
}

// Long rows: the needed span is read into the line buffer and the rest skipped,
// but the row's last byte is still read so that a file shorter than its rows fails as before.
bool loadLongRows(LibraryState& s, platform::File& file, const RowPlan& plan) {
  const uint64_t after = plan.rowLength - plan.span.start - plan.span.length;
  for (int32_t i = 0; i < plan.h; ++i) {
    uint8_t last = 0;
    const bool ok = skipForward(file, plan.span.start) &&
                    readExactly(file, s.lineBuffer().data(), plan.span.length) &&
                    (after == 0 || (skipForward(file, after - 1) && readExactly(file, &last, 1)));
    if (!ok) {
      s.fail(ErrFileRead);
      return false;
    }
    storeRow(s, plan, i, s.lineBuffer().data());
  }
  return true;
}

}  // namespace

ColumnSpan columnSpan(uint16_t bitCount, uint64_t firstColumn, uint64_t columns) {
  ColumnSpan span;
  if (bitCount < 8) {
    const uint64_t firstBit = firstColumn * bitCount;
    const uint64_t endBit = (firstColumn + columns) * bitCount;
    span.start = firstBit / 8;
    span.length = (endBit + 7) / 8 - span.start;
    span.firstBit = static_cast<uint32_t>(firstBit % 8);
  } else if (bitCount == 8 || bitCount == 24) {
    const uint64_t bytes = bitCount / 8;
    span.start = firstColumn * bytes;
    span.length = columns * bytes;
  }  // other counts give zeros and need no bytes
  return span;
}

bool loadRows(LibraryState& s, platform::File& file, const RowPlan& plan, std::span<const uint8_t> held) {
  if (plan.rowLength == 0) {  // zero bits per pixel: rows without bytes, nothing to read
    for (int32_t i = 0; i < plan.h; ++i) storeRow(s, plan, i, nullptr);
    return true;
  }
  return plan.rowLength > kLongRow ? loadLongRows(s, file, plan) : loadShortRows(s, file, plan, held);
}

namespace {

// A direct load reads each row's bytes around the area's columns into two small areas, which keep
// those of the last row read, and its columns into their frame line. The line buffer is rebuilt
// from there as reading row by row would have left it.
class DirectRows {
 public:
  DirectRows(LibraryState& s, const RowPlan& plan)
      : s_(s),
        plan_(plan),
        before_(plan.span.start),
        after_(plan.rowLength - plan.span.start - plan.span.length) {}

  // The parts of rows [first, first + rows), in file order; returns their count.
  int parts(int32_t first, int32_t rows, iovec* out) {
    int count = 0;
    for (int32_t i = first; i < first + rows; ++i) {
      if (before_ > 0) out[count++] = {beforeBytes_, before_};
      out[count++] = {rowTarget(s_, plan_, i), plan_.span.length};
      if (after_ > 0) out[count++] = {afterBytes_, after_};
    }
    return count;
  }
  int partsPerRow() const { return 1 + (before_ > 0) + (after_ > 0); }

  // Bytes [from, to) of row i as stored, where the row's bytes last went, into the line buffer.
  void keep(int32_t i, size_t from, size_t to) {
    const size_t columns = plan_.span.length;
    copyWithin(beforeBytes_, 0, before_, from, to);
    copyWithin(rowTarget(s_, plan_, i), before_, columns, from, to);
    copyWithin(afterBytes_, before_ + columns, after_, from, to);
  }

 private:
  // The part of [from, to) that `length` bytes at `source`, stored from `at` on, cover.
  void copyWithin(const uint8_t* source, size_t at, size_t length, size_t from, size_t to) {
    const size_t first = std::max(from, at), end = std::min(to, at + length);
    if (first < end) std::memcpy(s_.lineBuffer().data() + first, source + (first - at), end - first);
  }

  LibraryState& s_;
  const RowPlan& plan_;
  size_t before_, after_;
  uint8_t beforeBytes_[kDirectMargin];
  uint8_t afterBytes_[kDirectMargin];
};

}  // namespace

bool readsDirect(const RowPlan& plan) {
  if (plan.bitCount != 8 || !plan.palette.greyRamp || plan.rowLength == 0) return false;
  const uint64_t after = plan.rowLength - plan.span.start - plan.span.length;
  return plan.span.start <= kDirectMargin && after <= kDirectMargin;
}

// One scattered read for up to IOV_MAX parts. In a loop of loads, reading into a warm buffer and
// copying the rows out is a little faster (the system copies into frame memory a row at a time),
// but a program's first loads pay a page fault for every page of a fresh buffer, which costs far
// more than the load itself.
bool loadRowsDirect(LibraryState& s, platform::File& file, const RowPlan& plan) {
  const size_t length = plan.rowLength;
  const size_t kept = std::min(length, kLineBufferSize);
  DirectRows rows(s, plan);
  const int32_t rowsPerRead = IOV_MAX / rows.partsPerRow();
  std::array<iovec, IOV_MAX> parts;
  for (int32_t i = 0; i < plan.h;) {
    const int32_t count = std::min(rowsPerRead, plan.h - i);
    size_t got = 0;
    const bool ok = file.readScatter(parts.data(), rows.parts(i, count, parts.data()), got);
    if (!ok || got < count * length) {
      // The last whole row, under the bytes read of the short one.
      const int32_t whole = static_cast<int32_t>(got / length);
      const size_t partial = std::min(got - whole * length, kept);
      if (i + whole > 0) rows.keep(i + whole - 1, partial, kept);
      rows.keep(i + whole, 0, partial);
      s.fail(ErrFileRead);
      return false;
    }
    i += count;
  }
  rows.keep(plan.h - 1, 0, kept);
  return true;
}

}  // namespace tessel::bmp
