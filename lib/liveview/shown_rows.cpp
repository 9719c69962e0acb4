#include "lib/liveview/shown_rows.h"

#include <algorithm>
#include <cstring>

#include "lib/liveview/converters_simd.h"

namespace tessel {

void ShownRows::begin(const ViewGeometry& g, bool pictureKept) {
  const size_t size = static_cast<size_t>(std::max(g.width, 0)) * std::max(g.linesA + g.linesB, 0);
  if (!pictureKept || g.width != width_ || grey_.size() != size) held_ = false;
  if (grey_.size() != size) grey_.assign(size, 0);
  width_ = g.width;
}

int32_t ShownRows::convert(const ViewGeometry& g, Converter converter, uint8_t* first, int32_t pitch,
                           int32_t top, int32_t bottom) {
  const LineConverter line = lineConverter(converter);
  bottom = std::min(bottom, g.linesA + g.linesB);
  top = std::max(top, 0);
  int32_t converted = 0;
  for (int32_t r = top; r < bottom; ++r) {
    const uint8_t* source = rowSource(g, r);
    uint8_t* kept = grey_.data() + static_cast<size_t>(r) * width_;
    if (held_ && std::memcmp(kept, source, width_) == 0) continue;
    std::memcpy(kept, source, width_);
    line(kept, first + static_cast<intptr_t>(r) * pitch, width_);
    ++converted;
  }
  if (converter == Converter::Rgb32Stream && converted > 0) finishStreamedRows();
  // Every row of the view is converted once per show, so after the last row the copy describes the
  // whole picture.
  if (bottom == g.linesA + g.linesB) held_ = true;
  return converted;
}

}  // namespace tessel
