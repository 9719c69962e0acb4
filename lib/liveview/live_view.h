// The live view: frame memory shown in a window, one view per process. Creating opens the
// display, binding places the view on a window and chooses its walk and converter, showing copies
// one frame, and releasing gives everything back.
#pragma once

#include <cstdint>
#include <memory>

#include "lib/core/library_state.h"
#include "lib/liveview/converters.h"
#include "lib/liveview/show_way.h"
#include "lib/liveview/shown_rows.h"
#include "lib/liveview/view_geometry.h"
#include "platform/display.h"

namespace tessel {

inline constexpr uint32_t kViewCreated = 1;
inline constexpr uint32_t kViewBound = 2;
// The level a created view reports: the display binding offers all it has.
inline constexpr int32_t kDisplayLevel = 7;

struct LiveViewState {
  uint32_t flags = 0;  // kViewCreated | kViewBound
  bool simd = false;   // the SIMD converters may be used
  int32_t depth = 0;   // bits per pixel of the display, recorded by binding
  std::unique_ptr<platform::Display> display;
  uintptr_t window = 0;
  ViewGeometry geometry;
  Converter converter = Converter::Rgb32;
  Converter streamingConverter = Converter::Rgb32;  // the same pixels past the cache, where it can
  bool livePalette = false;                         // made at the first binding on an 8-bit display
  ShowWayChoice way;
  ShownRows shown;
};

// The state's live view, made on the first call.
LiveViewState& liveViewState(LibraryState& s);

// 7 on success; -1 no display, -2 display refuses, -3 no screen.
int32_t createLiveView(LibraryState& s);
// What binding answers for a window that the display does not know.
inline constexpr int32_t kNoSuchWindow = -4;

// 0 on success; -1 not created, -2 no usable description, -3 a pixel format the view cannot serve,
// kNoSuchWindow no such window (0 is the desktop, which always exists).
int32_t bindLiveView(LibraryState& s, uintptr_t window, int32_t header);
// 0 when not created and bound, or when drawn; else the display's lock or unlock error.
int32_t showLiveView(LibraryState& s);
// Always 1; acts only on an 8-bit display.
int32_t changeLivePalette(LibraryState& s, uintptr_t window);
void releaseLiveView(LibraryState& s);

}  // namespace tessel
