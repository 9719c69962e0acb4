// C exports of the image files: thin wrappers over the raw and BMP modules.
#include "lib/core/c_boundary.h"
#include "lib/core/library_state.h"
#include "lib/image/bmp_transfer.h"
#include "lib/image/raw_image.h"
#include "lib/tessel.h"

using namespace tessel;

extern "C" {

int32_t grabstore(const char* path) {
  return guardReportingExport(0, [&] { return storeRawImage(libraryState(), path); });
}

int32_t grabrestore(const char* path) {
  return guardReportingExport(0, [&] { return restoreRawImage(libraryState(), path); });
}

int32_t csavedibm(const char* path, int32_t x, int32_t y, int32_t w, int32_t h) {
  return guardReportingExport(0, [&] { return saveBmp(libraryState(), path, x, y, w, h); });
}

int32_t cloaddibm(const char* path, int32_t x, int32_t y, int32_t w, int32_t h) {
  return guardReportingExport(0, [&] { return loadBmp(libraryState(), path, x, y, w, h); });
}

}  // extern "C"
