// The live view's speed: the 32-bit converter over the 640 x 516 drawing area of a 644 x 520
// client beside OpenCV's grey-to-BGRA conversion of the same area, and a whole TS_DDrawShow on
// Xvfb beside one XShmPutImage + XSync of an image already converted, the same size and place.
#include <benchmark/benchmark.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
// clang-format on
#include <sys/ipc.h>
#include <sys/shm.h>

#include <memory>
#include <random>
#include <vector>

#include "bench/draw/bench_board.h"
#include "board/board_facts.h"
#include "lib/liveview/converters.h"
#include "lib/liveview/view_geometry.h"
#include "lib/tessel.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/xvfb_server.h"

#if TESSEL_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace tessel::bench {
namespace {

constexpr int32_t kClientWidth = 644, kClientHeight = 520;
constexpr int32_t kWidth = 640, kHeight = 516;

// A frame of noise and a destination with the pitch of a 1280-pixel 32-bit screen, page-aligned
// as display memory and shared-memory images are.
struct ConvertRig {
  ConvertRig() : frame(board::kWindowSize), memory(static_cast<size_t>(kPitch) * kHeight + 4096) {
    screen = memory.data() + (4096 - reinterpret_cast<uintptr_t>(memory.data()) % 4096);
    std::mt19937 random(3);
    for (auto& b : frame) b = static_cast<uint8_t>(random());
    FrameSource source{reinterpret_cast<uintptr_t>(frame.data()), board::kWindowSize, 0, 0};
    geometry = placeView({0, 0, kClientWidth, kClientHeight}, {0, 0, 1280, 1024}, 0, source);
  }
  static constexpr int32_t kPitch = 1280 * 4;
  std::vector<uint8_t> frame;
  std::vector<uint8_t> memory;
  uint8_t* screen;
  ViewGeometry geometry;
};

ConvertRig& convertRig() {
  static ConvertRig rig;
  return rig;
}

#if TESSEL_BENCH_OPENCV
void ConvertOpenCv(benchmark::State& state) {
  cv::setNumThreads(1);
  ConvertRig& rig = convertRig();
  cv::Mat grey(kHeight, kWidth, CV_8UC1, rig.frame.data() + 3 * board::kLinePitch, board::kLinePitch);
  cv::Mat bgra(kHeight, kWidth, CV_8UC4, rig.screen, ConvertRig::kPitch);
  recordReference(state, "convert", timeLoop(state, [&] { cv::cvtColor(grey, bgra, cv::COLOR_GRAY2BGRA); }));
}
BENCHMARK(ConvertOpenCv)->Name("LiveView/Convert32_OpenCV_cvtColor_GRAY2BGRA")->Unit(benchmark::kMicrosecond);
#endif

void Convert(benchmark::State& state, bool simd) {
  ConvertRig& rig = convertRig();
  const Converter converter = chooseConverter(simd, 32);
  const double ns =
      timeLoop(state, [&] { convertView(rig.geometry, converter, rig.screen, ConvertRig::kPitch); });
  reportRatio(state, "convert", ns);
}
BENCHMARK_CAPTURE(Convert, simd, true)->Name("LiveView/Convert32_simd")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Convert, plain, false)->Name("LiveView/Convert32_plain")->Unit(benchmark::kMicrosecond);

// Xvfb at depth 24 with a 644 x 520 window at (40, 30), and the simulated board bound through the
// library's exports.
struct ScreenRig {
  ScreenRig() : server(24) {
    if (!server.running() || (x = XOpenDisplay(nullptr)) == nullptr) return;
    uintptr_t base = 0;
    uint16_t io = 0;
    frmOpen(board::kDeviceId, 0, &base, &io);
    std::mt19937 random(5);
    for (uint32_t i = 0; i < board::kWindowSize; ++i) store.frame()[i] = static_cast<uint8_t>(random());
    window = XCreateSimpleWindow(x, DefaultRootWindow(x), 40, 30, kClientWidth, kClientHeight, 0, 0, 0);
    XSelectInput(x, window, StructureNotifyMask);
    XMapWindow(x, window);
    for (XEvent event; XNextEvent(x, &event), event.type != MapNotify;) {
    }
  }
  ~ScreenRig() {
    if (x != nullptr) XCloseDisplay(x);
  }
  bool ready() const { return x != nullptr; }

  test::SimStore store;
  test::XvfbServer server;
  Display* x = nullptr;
  Window window = 0;
};

ScreenRig& screenRig() {
  static ScreenRig rig;
  return rig;
}

// The reference puts an image converted beforehand; "by hand" converts it into the shared memory
// first each time, which is what any live view must do at least.
void PutImageReference(benchmark::State& state, bool convertToo) {
  ScreenRig& rig = screenRig();
  if (!rig.ready()) return state.SkipWithError("no X server (Xvfb) could be started");
  Display* x = rig.x;
  XShmSegmentInfo segment{};
  XImage* image = XShmCreateImage(x, DefaultVisual(x, 0), DefaultDepth(x, 0), ZPixmap, nullptr, &segment,
                                  kWidth, kHeight);
  segment.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * kHeight, IPC_CREAT | 0600);
  segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
  XShmAttach(x, &segment);
  XSync(x, False);
  shmctl(segment.shmid, IPC_RMID, nullptr);
  convertView(convertRig().geometry, Converter::Rgb32, reinterpret_cast<uint8_t*>(image->data),
              image->bytes_per_line);
  GC gc = XCreateGC(x, rig.window, 0, nullptr);
  const Converter best = chooseConverter(true, 32);
  recordReference(state, convertToo ? "handmade" : "show", timeLoop(state, [&] {
                    if (convertToo)
                      convertView(convertRig().geometry, best, reinterpret_cast<uint8_t*>(image->data),
                                  image->bytes_per_line);
                    XShmPutImage(x, rig.window, gc, image, 0, 0, 2, 2, kWidth, kHeight, False);
                    XSync(x, False);
                  }));
  XFreeGC(x, gc);
  XShmDetach(x, &segment);
  XSync(x, False);
  shmdt(segment.shmaddr);
  image->data = nullptr;
  XDestroyImage(image);
}
BENCHMARK_CAPTURE(PutImageReference, put, false)
    ->Name("LiveView/Show_XShmPutImage_XSync")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PutImageReference, byHand, true)
    ->Name("LiveView/Show_by_hand_convert_XShmPutImage_XSync")
    ->Unit(benchmark::kMicrosecond);

void Show(benchmark::State& state) {
  ScreenRig& rig = screenRig();
  if (!rig.ready()) return state.SkipWithError("no X server (Xvfb) could be started");
  if (TS_DDrawCreate() < 0 || TS_DDrawGetparms(rig.window, 0) != 0)
    return state.SkipWithError("the live view could not be bound");
  int32_t failures = 0;
  const double ns = timeLoop(state, [&] { failures += TS_DDrawShow() != 0; });
  TS_DDrawRelease();
  if (failures != 0) return state.SkipWithError("TS_DDrawShow failed");
  reportRatio(state, "show", ns);
}
BENCHMARK(Show)->Name("LiveView/Show_TS_DDrawShow")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tessel::bench

BENCHMARK_MAIN();
