// The live view's life: nothing → created → created and bound → shown any number of times →
// released. Window position, memory format and access page are sampled only when binding.
#include "lib/liveview/live_view.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "board/board_facts.h"
#include "lib/core/frame_memory.h"
#include "lib/core/port_access.h"

namespace tessel {
namespace {

// The live palette: 128 greys 1, 3, ..., 255, then two more of the brightest; entry k shows at
// index 10 + k, so that the 8-bit converter's 10 + (v >> 1) shows v as the grey nearest to it.
constexpr size_t kLivePaletteEntries = 130;

std::array<platform::PaletteColour, kLivePaletteEntries> livePaletteColours() {
  std::array<platform::PaletteColour, kLivePaletteEntries> colours{};
  for (size_t k = 0; k < kLivePaletteEntries; ++k) {
    const auto grey = static_cast<uint8_t>(2 * std::min<size_t>(k, 127) + 1);
    colours[k] = platform::PaletteColour{grey, grey, grey};
  }
  return colours;
}

platform::DisplayOpener* displaysOf(LibraryState& s) {
  return s.env.displays != nullptr ? s.env.displays : platform::systemDisplays();
}

}  // namespace

LiveViewState& liveViewState(LibraryState& s) {
  if (!s.liveView) s.liveView = std::make_shared<LiveViewState>();
  return *s.liveView;
}

int32_t createLiveView(LibraryState& s) {
  LiveViewState& v = liveViewState(s);
  // A second creation starts afresh rather than leaving the first display open behind it.
  if (v.display) releaseLiveView(s);
  platform::DisplayOpener* displays = displaysOf(s);
  if (displays == nullptr) return -1;
  int32_t code = -1;
  v.display = displays->open(&code);
  if (!v.display) return code != 0 ? code : -1;
  v.simd = simdConvertersAvailable();
  v.flags = kViewCreated;
  return kDisplayLevel;
}

int32_t bindLiveView(LibraryState& s, uintptr_t window, int32_t header) {
  LiveViewState& v = liveViewState(s);
  if ((v.flags & kViewCreated) == 0 || !v.display) return -1;
  platform::SurfaceDescription d;
  if (!v.display->describe(d) || !d.complete) return -2;
  if (!d.rgb) return -3;
  v.depth = d.bitsPerPixel;
  if ((v.depth == 8 && !d.paletteIndexed) || (v.depth != 8 && v.depth != 24 && v.depth != 32)) return -3;

  // A window the display does not know (never made, or destroyed) is refused like a display the
  // view cannot serve: the earlier binding stays in force. Window 0 is the desktop.
  platform::ScreenRect client;
  if (!v.display->clientArea(window, client)) return kNoSuchWindow;
  FrameSource source;
  source.register0 = readRegister(s, board::kRegister0);
  source.register1 = readRegister(s, board::kRegister1);
  source.memoryBase = s.frame.memoryBase;
  source.room = windowRoomAfterBase(s, source.register1);
  v.geometry = placeView(client, v.display->desktop(), header, source);
  v.converter = chooseConverter(v.simd, v.depth);
  v.streamingConverter = chooseConverter(v.simd, v.depth, d.readElsewhere);
  v.way = ShowWayChoice{};  // another window or place: the ways are measured again
  v.shown.forget();
  v.window = window;

  if (v.depth == 8 && !v.livePalette) {
    const auto colours = livePaletteColours();
    v.display->createPalette(colours, kFirstLiveIndex);
    v.livePalette = true;
  }
  v.flags |= kViewBound;
  return 0;
}

int32_t showLiveView(LibraryState& s) {
  LiveViewState& v = liveViewState(s);
  if (v.flags != (kViewCreated | kViewBound) || v.geometry.empty()) return 0;
  uint8_t* first = nullptr;
  int32_t pitch = 0;
  if (int32_t code = v.display->lock(v.window, v.geometry.rect, &first, &pitch); code != 0) return code;
  // Each band is handed on as soon as it is written, so that the screen may take one band while the
  // next is converted; the way is measured (see show_way.h). Pixels whose frame memory is as it
  // was at the last show are not converted again (see shown_rows.h); the whole picture is put all the
  // same, since the window may have been drawn over meanwhile.
  const auto start = std::chrono::steady_clock::now();
  const ShowWay way = v.way.next();
  const Converter converter = way.streamed ? v.streamingConverter : v.converter;
  const int32_t rows = v.geometry.linesA + v.geometry.linesB;
  v.shown.begin(v.geometry, v.display->keepsPicture());
  int32_t converted = 0;
  for (int32_t band = 1, top = 0; band <= way.bands; ++band) {
    const int32_t bottom = rows * band / way.bands;
    converted += v.shown.convert(v.geometry, converter, first, pitch, top, bottom);
    if (band < way.bands) v.display->send(top, bottom);
    top = bottom;
  }
  const int32_t code = v.display->unlock();
  v.way.record(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count(),
      2 * static_cast<int64_t>(converted) >= static_cast<int64_t>(rows) * v.geometry.width);
  return code;
}

int32_t changeLivePalette(LibraryState& s, uintptr_t window) {
  LiveViewState& v = liveViewState(s);
  if (v.depth != 8 || !v.display) return 1;
  if (window == 0 || v.livePalette) v.display->selectPalette(window);
  return 1;
}

void releaseLiveView(LibraryState& s) {
  LiveViewState& v = liveViewState(s);
  if (v.display && v.depth == 8 && v.livePalette) {
    v.display->selectPalette(0);
    v.display->deletePalette();
  }
  v = LiveViewState{};
}

}  // namespace tessel
