// The live view's speed: the 32-bit converter over the 640 x 516 drawing area of a 644 x 520
// client beside OpenCV's grey-to-BGRA conversion of the same area into the same memory, and a
// whole TS_DDrawShow beside one XShmPutImage + XSync of an image already converted, the same size
// and place in the same window of the X server that $DISPLAY names: of frame memory as it stands,
// and of frame memory whose every line changes between shows.
//
//   liveview_bench [SERVER_NAME]      (the server's name shown in the row, e.g. Xvfb)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// XShm.h uses Xlib's types without including it.
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/support/compare.h"
#include "board/board_facts.h"
#include "lib/liveview/converters.h"
#include "lib/liveview/view_geometry.h"
#include "lib/tessel.h"
#include "tests/support/sim_fixture.h"

#if TESSEL_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace tessel::bench {
namespace {

constexpr int32_t kClientWidth = 644, kClientHeight = 520;
constexpr int32_t kWidth = 640, kHeight = 516;

// Frame memory of noise in Mix format (display row r is memory line 3 + r), and a page-aligned
// destination laid out as the shared-memory image of a show: 640 pixels of 4 bytes a line.
void converters() {
  std::vector<uint8_t> frame(board::kWindowSize);
  std::mt19937 random(3);
  for (auto& b : frame) b = static_cast<uint8_t>(random());
  const FrameSource source{reinterpret_cast<uintptr_t>(frame.data()), board::kWindowSize, 0, 0};
  const ViewGeometry g = placeView({0, 0, kClientWidth, kClientHeight}, {0, 0, 1280, 1024}, 0, source);
  if (g.width != kWidth || g.linesA + g.linesB != kHeight) std::abort();
  constexpr int32_t pitch = kWidth * 4;
  std::vector<uint8_t> memory(static_cast<size_t>(pitch) * kHeight + 4096);
  uint8_t* screen = memory.data() + (4096 - reinterpret_cast<uintptr_t>(memory.data()) % 4096);

  const Converter fast = chooseConverter(true, 32), plain = chooseConverter(false, 32);
  const Converter streaming = chooseConverter(true, 32, true);
  auto ours = [&] { convertView(g, fast, screen, pitch); };
  auto ordinary = [&] { convertView(g, plain, screen, pitch); };
  auto streamed = [&] { convertView(g, streaming, screen, pitch); };
  std::function<void()> reference;
#if TESSEL_BENCH_OPENCV
  cv::setNumThreads(1);
  cv::Mat grey(kHeight, kWidth, CV_8UC1, reinterpret_cast<uint8_t*>(g.sourceA), board::kLinePitch);
  cv::Mat bgra(kHeight, kWidth, CV_8UC4, screen, pitch);
  reference = [&] { cv::cvtColor(grey, bgra, cv::COLOR_GRAY2BGRA); };
  const char* name = "OpenCV cvtColor GRAY2BGRA, 1 thread";
#else
  const char* name = "";
  std::fprintf(stderr, "liveview_bench: built without OpenCV, the converter is shown alone\n");
#endif
  compare({"live view 32-bit converter 640x516", name, 1.0}, ours, reference);
  compare({"(scale) plain 32-bit converter 640x516", name, 0}, ordinary, reference);
  // The show's converter where the X server reads the picture: alone, memory is slower than the
  // cache it passes by.
  if (streaming != fast)
    compare({"(scale) streaming 32-bit converter 640x516", name, 0}, streamed, reference);
}

// The X server of $DISPLAY with a 644 x 520 window at (40, 30), and the simulated board bound
// through the library's exports.
class Screen {
 public:
  Screen() {
    if ((x_ = XOpenDisplay(nullptr)) == nullptr) return;
    window_ = XCreateSimpleWindow(x_, DefaultRootWindow(x_), 40, 30, kClientWidth, kClientHeight, 0, 0, 0);
    XSelectInput(x_, window_, StructureNotifyMask);
    XMapWindow(x_, window_);
    for (XEvent event; XNextEvent(x_, &event), event.type != MapNotify;) {
    }
  }
  ~Screen() {
    if (x_ != nullptr) XCloseDisplay(x_);
  }
  Display* x() const { return x_; }
  Window window() const { return window_; }

 private:
  Display* x_ = nullptr;
  Window window_ = 0;
};

// One shared-memory image of the drawing area, converted once, as a program that already holds
// its picture would put it.
class SharedImage {
 public:
  SharedImage(Display* x) : x_(x) {
    image_ = XShmCreateImage(x, DefaultVisual(x, 0), DefaultDepth(x, 0), ZPixmap, nullptr, &segment_, kWidth,
                             kHeight);
    segment_.shmid =
        shmget(IPC_PRIVATE, static_cast<size_t>(image_->bytes_per_line) * kHeight, IPC_CREAT | 0600);
    segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
    XShmAttach(x, &segment_);
    XSync(x, False);
    shmctl(segment_.shmid, IPC_RMID, nullptr);
  }
  ~SharedImage() {
    XShmDetach(x_, &segment_);
    XSync(x_, False);
    shmdt(segment_.shmaddr);
    image_->data = nullptr;
    XDestroyImage(image_);
  }
  XImage* image() const { return image_; }

 private:
  Display* x_;
  XShmSegmentInfo segment_{};
  XImage* image_ = nullptr;
};

void show(const std::string& serverName) {
  if (const char* name = std::getenv("DISPLAY"); name == nullptr || *name == '\0') {
    std::fprintf(stderr, "liveview_bench: no X server ($DISPLAY unset), TS_DDrawShow left out\n");
    return;
  }
  test::SimStore store;
  uintptr_t base = 0;
  uint16_t io = 0;
  if (frmOpen(board::kDeviceId, 0, &base, &io) == 0) {
    std::fprintf(stderr, "liveview_bench: no board (error %d)\n", cgeterr());
    std::exit(1);
  }
  std::mt19937 random(5);
  for (uint32_t i = 0; i < board::kWindowSize; ++i) store.frame()[i] = static_cast<uint8_t>(random());

  Screen screen;
  Display* x = screen.x();
  if (x == nullptr) {
    std::fprintf(stderr, "liveview_bench: %s cannot be opened, TS_DDrawShow left out\n",
                 std::getenv("DISPLAY"));
    return;
  }
  if (!XShmQueryExtension(x)) {
    std::fprintf(stderr, "liveview_bench: the X server has no MIT-SHM, TS_DDrawShow left out\n");
    return;
  }
  if (TS_DDrawCreate() < 0 || TS_DDrawGetparms(screen.window(), 0) != 0) {
    std::fprintf(stderr, "liveview_bench: the live view could not be bound\n");
    std::exit(1);
  }
  SharedImage shared(x);
  XImage* image = shared.image();
  const FrameSource source{reinterpret_cast<uintptr_t>(store.frame()), board::kWindowSize, 0, 0};
  const ViewGeometry g = placeView({0, 0, kClientWidth, kClientHeight}, {0, 0, 1280, 1024}, 0, source);
  convertView(g, chooseConverter(true, 32), reinterpret_cast<uint8_t*>(image->data), image->bytes_per_line);
  GC gc = XCreateGC(x, screen.window(), 0, nullptr);

  int failures = 0;
  const std::string where = serverName + " depth " + std::to_string(DefaultDepth(x, 0)) + " MIT-SHM";
  const char* reference = "XShmPutImage + XSync, converted image";
  auto put = [&] {
    XShmPutImage(x, screen.window(), gc, image, 0, 0, 2, 2, kWidth, kHeight, False);
    XSync(x, False);
  };
  compare(
      {"TS_DDrawShow 640x516 still, " + where, reference, 1.25}, [&] { failures += TS_DDrawShow() != 0; },
      put);
  // A program drawing into frame memory between shows: the last pixel of every line changes, so
  // that each line is read to its end before it is found changed.
  compare(
      {"TS_DDrawShow 640x516, a pixel a row changed, " + where, reference, 1.5},
      [&] {
        for (int32_t r = 0; r < kHeight; ++r) store.frame()[(3 + r) * board::kLinePitch + kWidth - 1] ^= 1;
        failures += TS_DDrawShow() != 0;
      },
      put);
  // Under a running capture every pixel is new at each show. The bench makes it so by inverting
  // the view's frame memory before each show, which its own row times alone.
  auto invertView = [&] {
    for (int32_t r = 0; r < kHeight; ++r) {
      auto* line = reinterpret_cast<uint64_t*>(store.frame() + (3 + r) * board::kLinePitch);
      for (int32_t i = 0; i < kWidth / 8; ++i) line[i] = ~line[i];
    }
  };
  compare(
      {"TS_DDrawShow 640x516, every pixel new, " + where, reference, 1.5},
      [&] {
        invertView();
        failures += TS_DDrawShow() != 0;
      },
      put);
  compare({"(scale) inverting the view's frame memory", "", 0}, invertView, {});
#if TESSEL_BENCH_OPENCV
  // What a program of its own would do with each new picture: convert it (OpenCV, one thread) into
  // a shared image and put that. Both sides invert frame memory first.
  cv::Mat grey(kHeight, kWidth, CV_8UC1, store.frame() + 3 * board::kLinePitch, board::kLinePitch);
  cv::Mat bgra(kHeight, kWidth, CV_8UC4, image->data, image->bytes_per_line);
  compare(
      {"(scale) TS_DDrawShow 640x516, every pixel new, " + where, "cvtColor + XShmPutImage + XSync", 0},
      [&] {
        invertView();
        failures += TS_DDrawShow() != 0;
      },
      [&] {
        invertView();
        cv::cvtColor(grey, bgra, cv::COLOR_GRAY2BGRA);
        put();
      });
#endif
  XFreeGC(x, gc);
  TS_DDrawRelease();
  frmClose(base);
  if (failures != 0) {
    std::fprintf(stderr, "liveview_bench: TS_DDrawShow failed %d times\n", failures);
    std::exit(1);
  }
}

}  // namespace
}  // namespace tessel::bench

int main(int argc, char** argv) {
  using namespace tessel::bench;
  checkPinned("liveview_bench");
  converters();
  show(argc > 1 ? argv[1] : "X server");
  return 0;
}
