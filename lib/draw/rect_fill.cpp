// Rectangle fill. The combine rule is chosen once per call; each line is a plain byte loop.
#include "lib/draw/rect_fill.h"

#include "lib/core/frame_layout.h"
#include "lib/core/frame_memory.h"
#include "lib/core/lib_error.h"

namespace tessel {
namespace {

enum FillMode : uint8_t { Xor = 0, Or = 1, Set = 2, SetToo = 3 };

// Applies `rule` to `width` bytes of each of `height` frame lines from (x, y). The line's place
// comes from the memory format: in the separate-frame format the lines alternate between the two
// field areas (even line in area 0, the odd line below it in area 1 at the same memory line).
template <typename Rule>
void paintLines(uint8_t* base, MemoryFormat format, int32_t x, int32_t y, int32_t width, int32_t height,
                Rule rule) {
  for (int32_t line = 0; line < height; ++line) {
    uint8_t* pixels = base + pixelOffset(format, false, x, y + line);
    for (int32_t i = 0; i < width; ++i) pixels[i] = rule(pixels[i]);
  }
}

}  // namespace

int32_t fillRect(LibraryState& s, int32_t x, int32_t y, int32_t width, int32_t height, int32_t intensity,
                 int32_t mode) {
  // A mode without a rule writes nothing and is no failure of the board or the rectangle, so the
  // last error stays what it was (text drawing treats an unknown type the same way).
  const auto rule = static_cast<uint8_t>(mode);
  if (rule > SetToo) return 0;

  const std::optional<MemoryFormat> read = eightBitFormat(s, RegisterOrder::FormatFirst);
  if (!read) return 0;
  const MemoryFormat format = *read;
  if (!clipRect(format, x, y, width, height) || !frameBound(s)) {
    s.fail(ErrOutsideFrame);
    return 0;
  }

  prepareRectWrite(s, format, x, y, width, height);
  uint8_t* base = frameAt(s, 0);
  const auto value = static_cast<uint8_t>(intensity);
  switch (rule) {
    case Xor:
      paintLines(base, format, x, y, width, height, [value](uint8_t b) { return uint8_t(b ^ value); });
      break;
    case Or:
      paintLines(base, format, x, y, width, height, [value](uint8_t b) { return uint8_t(b | value); });
      break;
    default:
      paintLines(base, format, x, y, width, height, [value](uint8_t) { return value; });
      break;
  }
  return 1;
}

}  // namespace tessel
