// Loading a BMP file into a rectangle of frame memory. The file's fields are not trusted: sizes
// are computed in 64 bits, rows longer than the line buffer are read only where the rectangle
// needs them, a pixel naming an entry beyond the palette is 0, and nothing is written outside the
// clipped rectangle. Every exit closes the file and releases the buffers.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "lib/core/frame_layout.h"
#include "lib/core/frame_memory.h"
#include "lib/core/lib_error.h"
#include "lib/image/bmp_file.h"
#include "lib/image/bmp_transfer.h"

namespace tessel {
namespace {

constexpr size_t kReadChunk = 64 * 1024;

bool readExactly(platform::File& file, void* buffer, size_t size) {
  size_t got = 0;
  return file.read(buffer, size, got) && got == size;
}

bool seekExactly(platform::File& file, int64_t position) {
  int64_t landed = -1;
  return file.seek(position, landed) && landed == position;
}

bool skipForward(platform::File& file, uint64_t distance) {
  if (distance == 0) return true;
  if (distance > static_cast<uint64_t>(INT64_MAX)) return false;
  int64_t landed = -1;
  return file.skip(static_cast<int64_t>(distance), landed);
}

// The bytes of a stored row that the rectangle's columns need, and the bit within the first of
// them where the first column starts.
struct ColumnSpan {
  uint64_t start = 0;
  uint64_t length = 0;
  uint32_t firstBit = 0;
};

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

// Grey values of `columns` pixels from the span of a stored row.
void convertRow(const uint8_t* span, const ColumnSpan& where, uint16_t bitCount, const bmp::Palette& palette,
                uint8_t* out, int32_t columns) {
  if (bitCount == 0) {
    std::memset(out, palette.greyOf(0), static_cast<size_t>(columns));  // zero-bit fields name entry 0
  } else if (bitCount == 8) {
    for (int32_t j = 0; j < columns; ++j) out[j] = palette.greyOf(span[j]);
  } else if (bitCount == 24) {
    for (int32_t j = 0; j < columns; ++j) out[j] = span[3 * j + 1];  // blue, green, red
  } else if (bitCount < 8) {
    // Fields run from the most significant bit of each byte; with 3, 5, 6 or 7 bits a field may
    // straddle two bytes.
    const uint32_t mask = (1u << bitCount) - 1;
    for (int32_t j = 0; j < columns; ++j) {
      const uint64_t bit = where.firstBit + uint64_t{bitCount} * j;
      const size_t byte = bit / 8;
      const uint32_t within = bit % 8;
      uint32_t pair = uint32_t{span[byte]} << 8;
      if (within + bitCount > 8) pair |= span[byte + 1];
      out[j] = palette.greyOf((pair >> (16 - within - bitCount)) & mask);
    }
  } else {
    std::memset(out, 0, static_cast<size_t>(columns));
  }
}

// Everything the row loop needs: where the rows go and how they are stored.
struct RowPlan {
  MemoryFormat format;
  int32_t x, y, w, h;
  uint64_t rowLength;
  uint16_t bitCount;
  ColumnSpan span;
  bmp::Palette palette;
};

// Writes the i-th row read (counting from the bottom of the area) into frame memory.
void storeRow(LibraryState& s, const RowPlan& plan, int32_t i, const uint8_t* span) {
  const int32_t line = plan.y + plan.h - 1 - i;
  uint8_t* out = frameAt(s, static_cast<int32_t>(pixelOffset(plan.format, false, plan.x, line)));
  convertRow(span, plan.span, plan.bitCount, plan.palette, out, plan.w);
}

// Rows that fit a chunk are read many at a time; the line buffer ends as a row-by-row load
// leaves it (the last row, or the bytes of a row read short).
bool loadShortRows(LibraryState& s, platform::File& file, const RowPlan& plan) {
  std::unique_ptr<uint8_t[]> chunk(new (std::nothrow) uint8_t[kReadChunk]);
  if (!chunk) {
    s.fail(ErrNoMemory);
    return false;
  }
  const size_t length = plan.rowLength;
  if (length == 0) {  // zero bits per pixel: rows without bytes, nothing to read
    for (int32_t i = 0; i < plan.h; ++i) storeRow(s, plan, i, nullptr);
    return true;
  }
  const size_t kept = std::min(length, s.lineBuffer.size());
  const int32_t rowsPerRead = static_cast<int32_t>(kReadChunk / length);
  for (int32_t i = 0; i < plan.h;) {
    const int32_t rows = std::min(rowsPerRead, plan.h - i);
    size_t got = 0;
    const bool ok = file.read(chunk.get(), rows * length, got);
    const size_t whole = got / length;
    for (size_t k = 0; k < whole; ++k)
      storeRow(s, plan, i + static_cast<int32_t>(k), chunk.get() + k * length + plan.span.start);
    if (!ok || got < rows * length) {
      std::memcpy(s.lineBuffer.data(), chunk.get() + whole * length, std::min(got - whole * length, kept));
      s.fail(ErrFileRead);
      return false;
    }
    std::memcpy(s.lineBuffer.data(), chunk.get() + (rows - 1) * length, kept);
    i += rows;
  }
  return true;
}

// Rows longer than a chunk: the needed span is read into the line buffer and the rest skipped,
// but the row's last byte is still read so that a file shorter than its rows fails as before.
bool loadLongRows(LibraryState& s, platform::File& file, const RowPlan& plan) {
  const uint64_t after = plan.rowLength - plan.span.start - plan.span.length;
  for (int32_t i = 0; i < plan.h; ++i) {
    uint8_t last = 0;
    const bool ok = skipForward(file, plan.span.start) &&
                    readExactly(file, s.lineBuffer.data(), plan.span.length) &&
                    (after == 0 || (skipForward(file, after - 1) && readExactly(file, &last, 1)));
    if (!ok) {
      s.fail(ErrFileRead);
      return false;
    }
    storeRow(s, plan, i, s.lineBuffer.data());
  }
  return true;
}

}  // namespace

int32_t loadBmp(LibraryState& s, const char* path, int32_t x0, int32_t y0, int32_t w0, int32_t h0) {
  BmpTarget area;
  if (!prepareBmpTarget(s, x0, y0, w0, h0, area)) return 0;
  auto file = s.env.files->openRead(path);
  if (!file) {
    s.fail(ErrFileOpen);
    return 0;
  }
  // The info header's own size field is read but moves nothing: the palette follows 40 bytes.
  uint8_t fileHeader[bmp::kFileHeaderSize];
  uint8_t infoSize[4];
  uint8_t infoHeader[bmp::kInfoHeaderSize];
  if (!readExactly(*file, fileHeader, sizeof fileHeader) || !readExactly(*file, infoSize, sizeof infoSize) ||
      !seekExactly(*file, bmp::kFileHeaderSize) || !readExactly(*file, infoHeader, sizeof infoHeader)) {
    s.fail(ErrFileRead);
    return 0;
  }
  const bmp::Info info = bmp::parseHeaders(fileHeader, infoHeader);
  if (int64_t{x0} + info.width <= 0 || int64_t{y0} + info.height <= 0) {
    s.fail(ErrOutsideFrame);
    return 0;
  }
  // The part of the clipped rectangle that the image covers; empty only when W or H is not
  // positive (the clipped rectangle starts at or right of the image's left edge and top).
  const int64_t w = std::min<int64_t>(area.w, int64_t{x0} + info.width - area.x);
  const int64_t h = std::min<int64_t>(area.h, int64_t{y0} + info.height - area.y);

  RowPlan plan{memoryFormatOf(area.register0), area.x, area.y, 0, 0, 0, info.bitCount, {}, {}};
  if (bmp::carriesNoPalette(info.dataOffset)) {
    if (info.bitCount != 24) plan.palette = bmp::defaultPalette(info.bitCount);
  } else {
    if (info.coloursUsed > bmp::kPaletteEntries) {
      s.fail(ErrPaletteTooLarge);
      return 0;
    }
    uint8_t entries[bmp::kGreyPaletteSize];
    if (!readExactly(*file, entries, info.coloursUsed * bmp::kEntrySize)) {
      s.fail(ErrFileRead);
      return 0;
    }
    plan.palette = bmp::filePalette(entries, info.coloursUsed);
  }
  if (!seekExactly(*file, info.dataOffset)) {
    s.fail(ErrFileRead);
    return 0;
  }
  if (w <= 0 || h <= 0) return 1;  // an image without columns or rows writes nothing

  plan.w = static_cast<int32_t>(w);
  plan.h = static_cast<int32_t>(h);
  plan.rowLength = bmp::storedRowLength(info.width, info.bitCount);
  plan.span = columnSpan(info.bitCount, static_cast<uint64_t>(area.x - int64_t{x0}), plan.w);
  // Rows are stored bottom-up: skip those below the area.
  const uint64_t below = static_cast<uint64_t>(int64_t{info.height} - (int64_t{area.y} + h - y0));
  uint64_t skipBytes = 0;
  if (__builtin_mul_overflow(below, plan.rowLength, &skipBytes) || !skipForward(*file, skipBytes)) {
    s.fail(ErrFileRead);
    return 0;
  }
  const bool ok = plan.rowLength <= kReadChunk ? loadShortRows(s, *file, plan) : loadLongRows(s, *file, plan);
  return ok ? 1 : 0;
}

}  // namespace tessel
