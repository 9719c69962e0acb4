#include "lib/liveview/shown_rows.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lib/liveview/converters_simd.h"

namespace tessel {
namespace {

constexpr int32_t kBlock = ShownRows::kBlock;

#if defined(__SSE2__)
static_assert(kBlock == 16, "a block is one SSE2 register of bytes");
// Byte by byte, whether the 16 bytes at `at` are the same in the kept copy and frame memory.
__m128i sameBytes(const uint8_t* kept, const uint8_t* source, int32_t at) {
  return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kept + at)),
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + at)));
}
#endif

// Whether the block of pixels at x (kBlock of them, or fewer at the end of the row) differs between
// the kept copy and frame memory.
bool blockChanged(const uint8_t* kept, const uint8_t* source, int32_t x, int32_t width) {
  const int32_t n = std::min(kBlock, width - x);
#if defined(__SSE2__)
  if (n == kBlock) return _mm_movemask_epi8(sameBytes(kept, source, x)) != 0xFFFF;
#endif
  return std::memcmp(kept + x, source + x, n) != 0;
}

// The first block at or after x (a block's start) that changed, or the width. Most rows, and most
// of a row that changed, are as they were: those are passed over four blocks at a step.
int32_t nextChangedBlock(const uint8_t* kept, const uint8_t* source, int32_t x, int32_t width) {
#if defined(__SSE2__)
  for (; x + 4 * kBlock <= width; x += 4 * kBlock) {
    const __m128i all =
        _mm_and_si128(_mm_and_si128(sameBytes(kept, source, x), sameBytes(kept, source, x + 16)),
                      _mm_and_si128(sameBytes(kept, source, x + 32), sameBytes(kept, source, x + 48)));
    if (_mm_movemask_epi8(all) != 0xFFFF) break;
  }
#endif
  for (; x < width; x += kBlock)
    if (blockChanged(kept, source, x, width)) return x;
  return width;
}

}  // namespace

void ShownRows::begin(const ViewGeometry& g, bool pictureKept) {
  const size_t size = static_cast<size_t>(std::max(g.width, 0)) * std::max(g.linesA + g.linesB, 0);
  if (!pictureKept || g.width != width_ || grey_.size() != size) held_ = false;
  if (grey_.size() != size) grey_.assign(size, 0);
  width_ = g.width;
}

int32_t ShownRows::convert(const ViewGeometry& g, Converter converter, uint8_t* first, int32_t pitch,
                           int32_t top, int32_t bottom) {
  const LineConverter line = lineConverter(converter);
  const int32_t bytes = pixelBytes(converter);
  bottom = std::min(bottom, g.linesA + g.linesB);
  top = std::max(top, 0);
  int32_t converted = 0;
  for (int32_t r = top; r < bottom; ++r) {
    const uint8_t* source = rowSource(g, r);
    uint8_t* kept = grey_.data() + static_cast<size_t>(r) * width_;
    uint8_t* row = first + static_cast<intptr_t>(r) * pitch;
    if (source == nullptr) {
      // Nothing in frame memory to show: the row is cleared of whatever the picture held, once
      // while the picture is kept.
      if (!held_) {
        blankLine(converter, row, width_);
        converted += width_;
      }
      continue;
    }
    // Pixels [x, end) are copied from frame memory and converted from the copy.
    auto take = [&](int32_t x, int32_t end) {
      std::memcpy(kept + x, source + x, end - x);
      line(kept + x, row + x * bytes, end - x);
      converted += end - x;
    };
    if (!held_) {
      take(0, width_);
      continue;
    }
    if (std::memcmp(kept, source, width_) == 0) continue;
    // A row changed at both ends is taken whole: under a capture every pixel is new, and finding
    // the runs would cost more than converting the few pixels that stayed. Otherwise the runs of
    // blocks that changed are taken, each as one.
    const int32_t lastBlock = (width_ - 1) / kBlock * kBlock;
    if (blockChanged(kept, source, 0, width_) && blockChanged(kept, source, lastBlock, width_)) {
      take(0, width_);
      continue;
    }
    int32_t x = nextChangedBlock(kept, source, 0, width_);
    while (x < width_) {
      int32_t end = x + kBlock;
      while (end < width_ && blockChanged(kept, source, end, width_)) end += kBlock;
      end = std::min(end, width_);
      take(x, end);
      x = nextChangedBlock(kept, source, end, width_);
    }
  }
  if (converter == Converter::Rgb32Stream && converted > 0) finishStreamedRows();
  // Every row of the view is converted once per show, so after the last row the copy describes the
  // whole picture.
  if (bottom == g.linesA + g.linesB) held_ = true;
  return converted;
}

}  // namespace tessel
