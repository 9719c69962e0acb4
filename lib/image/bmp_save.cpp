// Saving a rectangle of frame memory as an 8-bit grey BMP file. The headers, the grey palette and
// every row go out in one gathered write; the bytes are those of a row-by-row save through the
// line buffer, which ends holding the last row written.
#include <sys/uio.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "lib/core/frame_layout.h"
#include "lib/core/frame_memory.h"
#include "lib/core/lib_error.h"
#include "lib/image/bmp_file.h"
#include "lib/image/bmp_transfer.h"

namespace tessel {

bool prepareBmpTarget(LibraryState& s, int32_t x, int32_t y, int32_t w, int32_t h, BmpTarget& target) {
  const std::optional<MemoryFormat> read = eightBitFormat(s, RegisterOrder::FormatFirst);
  if (!read) return false;
  const MemoryFormat format = *read;
  if (!clipRect(format, x, y, w, h) || !frameBound(s)) {
    s.fail(ErrOutsideFrame);
    return false;
  }
  target = BmpTarget{static_cast<uint8_t>(format), x, y, w, h};
  return true;
}

int32_t saveBmp(LibraryState& s, const char* path, int32_t x, int32_t y, int32_t w, int32_t h) {
  BmpTarget area;
  if (!prepareBmpTarget(s, x, y, w, h, area)) return 0;
  auto file = s.env.files->createReplacement(path);
  if (!file) {
    s.fail(ErrFileOpen);
    return 0;
  }
  const auto headers = bmp::buildGreyHeaders(area.w, area.h);
  const auto& palette = bmp::greyPalette();
  // A row is w rounded up to 4 bytes: up to 3 bytes right of the rectangle, which the 1024-byte
  // memory line always holds (the last visible pixel is byte 639).
  const size_t rowLength = bmp::savedRowLength(area.w);
  const MemoryFormat format = memoryFormatOf(area.register0);

  std::array<iovec, 2 + 512> parts;
  parts[0] = {const_cast<uint8_t*>(headers.data()), headers.size()};
  parts[1] = {const_cast<uint8_t*>(palette.data()), palette.size()};
  // Bottom row first.
  for (int32_t i = 0; i < area.h; ++i) {
    const int32_t line = area.y + area.h - 1 - i;
    parts[2 + i] = {frameAt(s, static_cast<int32_t>(pixelOffset(format, false, area.x, line))), rowLength};
  }
  size_t done = 0;
  const bool ok = file->writeGather(parts.data(), 2 + area.h, done);
  const size_t wanted = bmp::kSavedDataOffset + rowLength * area.h;
  if (done >= bmp::kSavedDataOffset) {
    const size_t row = std::min<size_t>((done - bmp::kSavedDataOffset) / rowLength, area.h - 1);
    std::memcpy(s.lineBuffer().data(), parts[2 + row].iov_base, rowLength);
  }
  if (!ok || done < wanted || !file->commit()) {
    s.fail(ErrFileWrite);
    return 0;
  }
  return 1;
}

}  // namespace tessel
