// C exports of rectangle fill and image processing: thin wrappers over the draw modules.
#include "lib/core/c_boundary.h"
#include "lib/core/library_state.h"
#include "lib/draw/binarize.h"
#include "lib/draw/convolution.h"
#include "lib/core/cpu_features.h"
#include "lib/draw/frame_copy.h"
#include "lib/draw/rect_fill.h"
#include "lib/tessel.h"

using namespace tessel;

extern "C" {

// fillRect answers 1 only when the trimmed rectangle was painted; every refusal, including an
// unknown mode, comes back as 0, which is also the value handed to the guard.
int32_t grabpaint(int32_t x, int32_t y, int32_t w, int32_t h, int32_t intensity, int32_t mode) {
  return guardReportingExport(0, [&] { return fillRect(libraryState(), x, y, w, h, intensity, mode); });
}

int32_t cconvm(const int16_t kernel[12]) {
  return guardExport(0, [&] { return filterFrame(libraryState(), kernel); });
}

int32_t binConvrt(int32_t threshold, int32_t page, uint8_t* destination, int32_t step) {
  return guardExport(0, [&] { return binarizePage(libraryState(), threshold, page, destination, step); });
}

// Only the low two bits of page count, so page 5 copies page 1 and returns pixelBytes × kPageSize
// as its offset.
int32_t transVdata(int32_t page, uint8_t* destination, int32_t step) {
  return guardExport(0, [&] { return copyPage(libraryState(), page, destination, step); });
}

// The guard's -1 matches checkSimd's "no SSE2" answer, which is also every answer on builds for
// other than x86-64.
int32_t checkMMX(void) {
  return guardExport(-1, [] { return checkSimd(); });
}

}  // extern "C"
