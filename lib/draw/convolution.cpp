// The whole-frame 3 x 3 filter: the plain reference rule, the driver that feeds the fast row
// filters from a ring of line stores, and the choice between them.
#include "lib/draw/convolution.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "board/board_facts.h"
#include "lib/core/frame_memory.h"
#include "lib/core/library_copy.h"
#include "lib/draw/convolution_rows.h"
#include "lib/core/cpu_features.h"

namespace tessel {
namespace {

constexpr size_t kPitch = board::kLinePitch;

// The rule itself, pixel by pixel. It keeps the unfiltered line above and the unfiltered current
// line in two stores; the line below has not been written yet when a line is filtered.
void filterReference(uint8_t* picture, const FilterWeights& weights) {
  std::array<uint8_t, kFilterWidth> above;
  std::array<uint8_t, kFilterWidth> current;
  std::memcpy(above.data(), picture, kFilterWidth);  // line -1 is line 0
  for (int32_t y = 0; y < kFilterLines; ++y) {
    uint8_t* line = picture + y * kPitch;
    std::memcpy(current.data(), line, kFilterWidth);
    const uint8_t* below = y + 1 < kFilterLines ? line + kPitch : current.data();
    const uint8_t* rows[3] = {above.data(), current.data(), below};
    for (int32_t x = 0; x < kFilterWidth; ++x) {
      int32_t sum = 0;
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
          const int32_t column = std::clamp(x + j - 1, 0, kFilterWidth - 1);
          sum += int32_t{weights.w[i][j]} * int32_t{rows[i][column]};
        }
      }
      line[x] = static_cast<uint8_t>(std::clamp(sum >> 8, 0, 255));
    }
    above = current;
  }
}

#if defined(__x86_64__)
// Copies line `y` into a padded store, repeating its end pixels into the pads.
void loadLine(uint8_t* store, const uint8_t* picture, int32_t y) {
  uint8_t* pixels = store + filter::kLinePad;
  copyLine(pixels, picture + y * kPitch, kFilterWidth);
  std::memset(store, pixels[0], filter::kLinePad);
  std::memset(pixels + kFilterWidth, pixels[kFilterWidth - 1], filter::kLinePad);
}

// Runs a row filter over the picture in place. Three stores hold lines y-1, y and y+1 unfiltered
// while line y is written; line y+1 goes into the store that line y-2 has left.
void filterWithRows(uint8_t* picture, const FilterWeights& weights, filter::RowFilter filterRow) {
  alignas(64) uint8_t stores[3][filter::kPaddedLine];
  auto pixelsOf = [&](int32_t y) { return stores[y % 3] + filter::kLinePad; };
  loadLine(stores[0], picture, 0);
  for (int32_t y = 0; y < kFilterLines; ++y) {
    const bool last = y + 1 == kFilterLines;
    if (!last) loadLine(stores[(y + 1) % 3], picture, y + 1);
    const uint8_t* above = pixelsOf(y == 0 ? 0 : y - 1);
    const uint8_t* below = pixelsOf(last ? y : y + 1);
    filterRow(above, pixelsOf(y), below, picture + y * kPitch, weights);
  }
}
#endif

}  // namespace

FilterWeights weightsOf(const int16_t record[12]) {
  FilterWeights weights;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) weights.w[i][j] = record[4 * i + j];
  }
  return weights;
}

bool filterPathAvailable(FilterPath path) {
  switch (path) {
    case FilterPath::Reference:
      return true;
    case FilterPath::Sse2:
      return cpuHasSse2();
    case FilterPath::Avx2:
      return cpuHasAvx2();
    case FilterPath::Avx512:
      return cpuHasAvx512();
  }
  return false;
}

FilterPath fastestFilterPath() {
  static const FilterPath fastest = filterPathAvailable(FilterPath::Avx512) ? FilterPath::Avx512
                                    : filterPathAvailable(FilterPath::Avx2) ? FilterPath::Avx2
                                    : filterPathAvailable(FilterPath::Sse2) ? FilterPath::Sse2
                                                                            : FilterPath::Reference;
  return fastest;
}

void filterPicture(uint8_t* picture, const FilterWeights& weights, FilterPath path) {
#if defined(__x86_64__)
  if (path == FilterPath::Avx512 && cpuHasAvx512())
    return filterWithRows(picture, weights, filter::filterRowAvx512);
  if (path == FilterPath::Avx2 && cpuHasAvx2())
    return filterWithRows(picture, weights, filter::filterRowAvx2);
  if (path == FilterPath::Sse2 && cpuHasSse2())
    return filterWithRows(picture, weights, filter::filterRowSse2);
#endif
  filterReference(picture, weights);
}

int32_t filterFrame(LibraryState& s, const int16_t record[12]) {
  std::copy_n(record, s.filterKernel.size(), s.filterKernel.begin());
  if (!frameBound(s)) return 1;
  // Every line of the picture is written back.
  prepareFrameWrite(s, 0, (kFilterLines - 1) * kPitch + kFilterWidth);
  filterPicture(frameAt(s, 0), weightsOf(s.filterKernel.data()), fastestFilterPath());
  return 1;
}

}  // namespace tessel
