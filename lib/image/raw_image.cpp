// Raw frame images. Every line keeps the line buffer's semantics: a line read short is stored
// whole, its tail taken from what the buffer held, and the buffer ends holding the last line
// transferred. The I/O itself is one request for the frame: a gathered write, a scattered read.
#include "lib/image/raw_image.h"

#include <sys/uio.h>

#include <algorithm>
#include <cstring>

#include "board/board_facts.h"
#include "lib/core/frame_memory.h"
#include "lib/core/lib_error.h"
#include "lib/core/port_access.h"

namespace tessel {
namespace {

uint8_t* lineAt(const LibraryState& s, uint32_t offset) { return frameAt(s, 0) + offset; }

// The buffer keeps the last line that passed through it, as a line-by-line transfer leaves it.
void keepInLineBuffer(LibraryState& s, const uint8_t* line, size_t length) {
  std::memcpy(s.lineBuffer().data(), line, length);
}

}  // namespace

RawLayout rawLayout(uint8_t register0, uint8_t register1, uint64_t windowRoom) {
  RawLayout layout;
  const bool mix = (register0 & board::kMemoryFormatMask) == 0;
  uint32_t second = mix ? board::kLinePitch : board::kFieldArea1;
  uint32_t step = mix ? 2 * board::kLinePitch : board::kLinePitch;
  const bool takeFirst = mix || (register0 & 2) != 0;
  const bool takeSecond = mix || (register0 & 4) != 0;
  layout.lineLength = board::kVisiblePixels;
  if (register1 & board::kTenBitPrecision) {
    second *= 2;
    step *= 2;
    layout.lineLength *= 2;
  }
  bool inside = true;
  auto add = [&](uint32_t offset) {
    inside = inside && offset + uint64_t{layout.lineLength} <= windowRoom;
    if (inside) ++layout.reachable;
    layout.offsets[layout.lineCount++] = offset;
  };
  for (uint32_t i = 0, p = 0; i < 256; ++i, p += step) {
    if (takeFirst) add(p);
    if (takeSecond) add(p + second);
  }
  return layout;
}

namespace {

// The frame's lines as the registers lay them out now. Registers 0 and 1 are read once, after the
// file is open.
RawLayout frameLayout(LibraryState& s) {
  const uint8_t r0 = readRegister(s, 0);
  const uint8_t r1 = readRegister(s, 1);
  return rawLayout(r0, r1, windowRoomAfterBase(s, r1));
}

// The reachable lines, each a part of one gathered or scattered transfer.
using LineParts = std::array<iovec, 512>;

LineParts lineParts(const LibraryState& s, const RawLayout& layout) {
  LineParts parts;
  for (uint32_t i = 0; i < layout.reachable; ++i)
    parts[i] = {lineAt(s, layout.offsets[i]), layout.lineLength};
  return parts;
}

}  // namespace

int32_t storeRawImage(LibraryState& s, const char* path) {
  if (!requireFrame(s)) return 0;
  auto file = s.env.files->createReplacement(path);
  if (!file) {
    s.fail(ErrFileOpen);
    return 0;
  }
  const RawLayout layout = frameLayout(s);
  const size_t length = layout.lineLength;
  const LineParts parts = lineParts(s, layout);
  size_t done = 0;
  const bool ok = file->writeGather(parts.data(), static_cast<int>(layout.reachable), done);
  const size_t wanted = layout.reachable * length;
  if (layout.reachable > 0) {
    // The line being written when the transfer ended.
    const uint32_t last = std::min<uint32_t>(static_cast<uint32_t>(done / length), layout.reachable - 1);
    keepInLineBuffer(s, lineAt(s, layout.offsets[last]), length);
  }
  // Lines past the end of the window cannot be read: the file stays short of a frame.
  if (!ok || done < wanted || layout.reachable < layout.lineCount || !file->commit()) {
    s.fail(ErrFileWrite);
    return 0;
  }
  return 1;
}

namespace {

// What a read of the file into the frame's lines gave: the lines read whole, the bytes read of the
// line after them, and false on an error of the system.
struct LinesRead {
  uint32_t whole = 0;
  const uint8_t* partial = nullptr;  // the bytes read of line `whole`
  size_t partialLength = 0;
  bool ok = true;
};

// The lines are read straight into frame memory in one scattered read. Reading the file whole
// into a buffer and copying its lines out costs about as much once the buffer is warm, but a
// program's first load pays a page fault for every page of a fresh buffer, which costs far more
// than the load itself.
LinesRead readLines(LibraryState& s, platform::File& file, const RawLayout& layout) {
  const size_t length = layout.lineLength;
  LinesRead read;
  size_t got = 0;
  if (layout.reachable > 0) {
    const LineParts parts = lineParts(s, layout);
    read.ok = file.readScatter(parts.data(), static_cast<int>(layout.reachable), got);
    read.whole = static_cast<uint32_t>(got / length);
    if (read.whole < layout.reachable) read.partial = lineAt(s, layout.offsets[read.whole]);
  } else {
    // No line to read; a directory is still told apart, as it would have failed to open.
    uint8_t probe = 0;
    read.ok = file.readOnce(&probe, 1, got);
    got = 0;
  }
  read.partialLength = got - read.whole * length;
  return read;
}

}  // namespace

int32_t restoreRawImage(LibraryState& s, const char* path) {
  if (!requireFrame(s)) return 0;
  auto file = s.env.files->openReadUnchecked(path);
  if (!file) {
    s.fail(ErrFileOpen);
    return 0;
  }
  const RawLayout layout = frameLayout(s);
  const size_t length = layout.lineLength;
  if (layout.reachable > 0) {
    const auto [first, last] =
        std::minmax_element(layout.offsets.begin(), layout.offsets.begin() + layout.reachable);
    prepareFrameWrite(s, *first, *last + length - *first);
  }
  const LinesRead read = readLines(s, *file, layout);
  if (!read.ok && read.whole == 0 && read.partialLength == 0 &&
      platform::lastError() == platform::kErrorIsDirectory) {
    s.fail(ErrFileOpen);  // a directory: nothing was read or written
    return 0;
  }
  if (read.whole > 0) keepInLineBuffer(s, lineAt(s, layout.offsets[read.whole - 1]), length);
  if (read.whole < layout.reachable) {
    // The short line: the bytes read, over what the line buffer held (the line before it, if
    // any), stored whole.
    std::memcpy(s.lineBuffer().data(), read.partial, read.partialLength);
    std::memcpy(lineAt(s, layout.offsets[read.whole]), s.lineBuffer().data(), length);
    s.fail(read.ok && platform::lastError() == platform::kErrorHandleEof ? ErrEndOfFile : ErrFileRead);
    return 0;
  }
  // Lines past the end of the window cannot be stored.
  if (layout.reachable < layout.lineCount) {
    s.fail(ErrFileRead);
    return 0;
  }
  return 1;
}

}  // namespace tessel
