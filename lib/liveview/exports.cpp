// C exports of the live view: thin wrappers over the live-view module.
#include "lib/core/library_state.h"
#include "lib/liveview/live_view.h"
#include "lib/tessel.h"

using namespace tessel;

extern "C" {

int32_t TS_DDrawCreate(void) {
  try {
    return createLiveView(libraryState());
  } catch (...) {
    return -1;
  }
}

int32_t TS_DDrawGetparms(uintptr_t window, int32_t header) {
  try {
    return bindLiveView(libraryState(), window, header);
  } catch (...) {
    return -2;
  }
}

int32_t TS_DDrawShow(void) { return showLiveView(libraryState()); }

void TS_DDrawRelease(void) { releaseLiveView(libraryState()); }

int32_t PalChange(uintptr_t window) { return changeLivePalette(libraryState(), window); }

}  // extern "C"
