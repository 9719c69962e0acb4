// The live view through the library's exports on a real X server: a plain Xlib window shows the
// simulated board's frame memory, and a screenshot of the window taken with xwd holds exactly the
// converted pixels (at depth 8 the indexes, and the greys the window's colormap gives them).
// gtest comes first: Xlib defines None as a macro, which gtest uses as a name.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "board/board_facts.h"
#include "lib/liveview/show_way.h"
#include "lib/tessel.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/window_dump.h"
#include "tests/support/xvfb_server.h"

namespace tessel::test {
namespace {

struct ServerCase {
  const char* name;
  int depth;
  const char* extra;  // Xvfb arguments
};

class OnXServer : public testing::TestWithParam<ServerCase> {};

TEST_P(OnXServer, WindowShowsFrameMemoryPixelForPixel) {
  const ServerCase& c = GetParam();
  if (!XvfbServer::installed()) GTEST_SKIP() << "Xvfb is not installed";
  XvfbServer server(c.depth, c.extra);
  ASSERT_TRUE(server.running()) << server.error();

  SimStore store;
  uintptr_t base = 0;
  uint16_t io = 0;
  const intptr_t handle = frmOpen(board::kDeviceId, 0, &base, &io);
  ASSERT_NE(handle, 0);
  std::mt19937 random(11);
  for (uint32_t i = 0; i < board::kWindowSize; ++i) store.frame()[i] = static_cast<uint8_t>(random());
  store.setReg(0, 0);  // Mix
  store.setReg(1, 1);  // access page 1

  Display* x = XOpenDisplay(nullptr);
  ASSERT_NE(x, nullptr);
  const int screen = DefaultScreen(x);
  const unsigned long background = c.depth == 8 ? 200 : 0x123456;
  const Window window = XCreateSimpleWindow(x, RootWindow(x, screen), 37, 21, 644, 520, 0, 0, background);
  XSelectInput(x, window, StructureNotifyMask);
  XMapWindow(x, window);
  for (XEvent event; XNextEvent(x, &event), event.type != MapNotify;) {
  }
  XClearWindow(x, window);
  XSync(x, False);

  ASSERT_EQ(TS_DDrawCreate(), 7);
  ASSERT_EQ(TS_DDrawGetparms(window, 20), 0);
  EXPECT_EQ(PalChange(window), 1);
  // The first shows after binding try each way of handing the picture over (through the cache or
  // past it, whole or in bands): each must show the frame as it is at that show. Then a few lines
  // change (only they are converted again), and then none while the window was cleared meanwhile
  // (the whole picture is put again all the same).
  const int32_t shows = ShowWayChoice::kWayCount + 2;
  for (int32_t show = 0; show < shows; ++show) {
    SCOPED_TRACE("show " + std::to_string(show));
    if (show > 0 && show < ShowWayChoice::kWayCount) {
      for (uint32_t i = 0; i < board::kWindowSize; ++i) store.frame()[i] = static_cast<uint8_t>(random());
    } else if (show == ShowWayChoice::kWayCount) {
      for (uint32_t line : {3u, 4u, 250u, 498u})
        store.frame()[board::kPageSize + line * board::kLinePitch + line % 640] ^= 0xFF;
    } else if (show == ShowWayChoice::kWayCount + 1) {
      XClearWindow(x, window);
      XSync(x, False);
    }
    ASSERT_EQ(TS_DDrawShow(), 0);

    WindowDump dump;
    ASSERT_TRUE(dumpWindow(std::to_string(window), store.dir() + "/window.xwd", dump));
    ASSERT_EQ(dump.width, 644u);
    ASSERT_EQ(dump.height, 520u);

    // The drawing area begins at (2, 22): 640 x 496 pixels, row r showing memory line 3 + r of page 1.
    int mismatches = 0;
    for (uint32_t row = 0; row < 496; ++row) {
      for (uint32_t column = 0; column < 640; ++column) {
        const uint8_t v = store.frame()[board::kPageSize + (3 + row) * board::kLinePitch + column];
        const uint32_t shown = dump.pixel(2 + column, 22 + row);
        bool right = false;
        if (c.depth == 8)
          right = shown == 10u + (v >> 1) && dump.reds[shown] >> 8 == 2 * (v >> 1) + 1;
        else
          right = (shown & 0xFFFFFF) == v * 0x010101u;
        if (!right && mismatches++ < 5)
          ADD_FAILURE() << "(" << column << ", " << row << "): frame " << int{v} << ", window " << shown;
      }
    }
    EXPECT_EQ(mismatches, 0);
    // The border and the header band keep the window's own background.
    for (auto [px, py] : {std::pair{0u, 0u}, {1u, 300u}, {300u, 21u}, {642u, 100u}, {300u, 518u}})
      EXPECT_EQ(dump.pixel(px, py) & 0xFFFFFF, background) << px << ", " << py;
  }

  TS_DDrawRelease();
  XDestroyWindow(x, window);
  XCloseDisplay(x);
  frmClose(base);
}

INSTANTIATE_TEST_SUITE_P(Servers, OnXServer,
                         testing::Values(ServerCase{"Depth24", 24, ""}, ServerCase{"Depth8", 8, ""},
                                         ServerCase{"Depth24WithoutSharedMemory", 24, "-extension MIT-SHM"}),
                         [](const testing::TestParamInfo<ServerCase>& info) {
                           return std::string(info.param.name);
                         });

// The program's own error handler, which a toolkit puts in after the view was created: it must
// neither see the view's errors nor be taken away.
int programErrors = 0;
int programHandler(Display*, XErrorEvent*) {
  ++programErrors;
  return 0;
}

// An id that names no window on the server is refused, whoever handles the program's X errors;
// window 0 is the root window, the whole screen; a window destroyed under a binding makes the show
// fail rather than the program.
TEST(OnXServerWindows, NoSuchWindowIsRefusedAndZeroIsTheScreen) {
  if (!XvfbServer::installed()) GTEST_SKIP() << "Xvfb is not installed";
  XvfbServer server(24);
  ASSERT_TRUE(server.running()) << server.error();
  SimStore store;
  uintptr_t base = 0;
  uint16_t io = 0;
  ASSERT_NE(frmOpen(board::kDeviceId, 0, &base, &io), 0);
  for (uint32_t line = 0; line < 1024; ++line)
    std::fill_n(store.frame() + line * board::kLinePitch, board::kLinePitch, static_cast<uint8_t>(line));
  store.setReg(0, 0);
  store.setReg(1, 0);

  Display* x = XOpenDisplay(nullptr);
  ASSERT_NE(x, nullptr);
  const Window root = DefaultRootWindow(x);
  const Window gone = XCreateSimpleWindow(x, root, 0, 0, 100, 100, 0, 0, 0);
  XDestroyWindow(x, gone);
  XSync(x, False);

  ASSERT_EQ(TS_DDrawCreate(), 7);
  programErrors = 0;
  const XErrorHandler before = XSetErrorHandler(programHandler);
  for (const Window bogus : {gone, Window{(1u << 29) - 2}}) {
    EXPECT_EQ(TS_DDrawGetparms(bogus, 0), -4) << std::hex << bogus;
    EXPECT_EQ(TS_DDrawShow(), 0) << "nothing bound";
    EXPECT_EQ(PalChange(bogus), 1);
  }
  EXPECT_EQ(programErrors, 0) << "the view's errors reached the program's handler";
  EXPECT_EQ(XSetErrorHandler(programHandler), programHandler) << "the program's handler was taken away";

  // Window 0: the view draws over the whole screen, from its corner (2, 2).
  ASSERT_EQ(TS_DDrawGetparms(0, 0), 0);
  ASSERT_EQ(TS_DDrawShow(), 0);
  WindowDump dump;
  ASSERT_TRUE(dumpWindow(std::to_string(root), store.dir() + "/root.xwd", dump));
  ASSERT_EQ(dump.width, 1280u);
  for (auto [px, py] : {std::pair{2u, 2u}, {641u, 2u}, {2u, 300u}, {1000u, 1021u}})
    EXPECT_EQ(dump.pixel(px, py) & 0xFFFFFF, ((3 + py - 2) & 0xFF) * 0x010101u) << px << ", " << py;

  // A window destroyed after binding: the show reports the server's error, and the program goes on.
  const Window window = XCreateSimpleWindow(x, root, 10, 10, 644, 520, 0, 0, 0);
  XMapWindow(x, window);
  XSync(x, False);
  ASSERT_EQ(TS_DDrawGetparms(window, 0), 0);
  ASSERT_EQ(TS_DDrawShow(), 0);
  XDestroyWindow(x, window);
  XSync(x, False);
  EXPECT_NE(TS_DDrawShow(), 0);
  EXPECT_EQ(TS_DDrawGetparms(window, 0), -4);
  EXPECT_EQ(programErrors, 0);

  TS_DDrawRelease();
  XSetErrorHandler(before);
  XCloseDisplay(x);
  frmClose(base);
}

TEST(WithoutDisplay, CreationFails) {
  const char* old = std::getenv("DISPLAY");
  const std::string saved = old != nullptr ? old : "";
  unsetenv("DISPLAY");
  EXPECT_EQ(TS_DDrawCreate(), -1);
  setenv("DISPLAY", ":4093", 1);  // nobody serves it
  EXPECT_EQ(TS_DDrawCreate(), -1);
  EXPECT_EQ(TS_DDrawGetparms(0, 0), -1);
  EXPECT_EQ(TS_DDrawShow(), 0);
  TS_DDrawRelease();
  if (old != nullptr) setenv("DISPLAY", saved.c_str(), 1);
}

}  // namespace
}  // namespace tessel::test
