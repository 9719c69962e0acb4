// tesselsim monitor: what register 0 selects for the video output, and the window on a real X
// server showing frame memory pixel for pixel, then nothing when the display is switched off.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "board/board_facts.h"
#include "sim/monitor/video_output.h"
#include "tests/support/paths.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/window_dump.h"
#include "tests/support/xvfb_server.h"

namespace tessel::test {
namespace {

using monitor::VideoSource;

TEST(VideoOutput, FollowsRegistersZeroAndOne) {
  struct Case {
    uint8_t register0, register1;
    VideoSource source;
    bool frame, live;
    const char* text;
  } cases[] = {
      {0x00, 0x00, VideoSource::None, false, false, "board 0: nothing (display off)"},
      {0x08, 0x00, VideoSource::LiveInput, false, true, "board 0: live input"},
      {0x10, 0x01, VideoSource::FrameMemory, true, false, "board 0: frame memory, mix, access page 1"},
      {0x1E, 0x13, VideoSource::Both, true, true,
       "board 0: live input and frame memory, separate frame, access page 3"},
      {0x95, 0x42, VideoSource::FrameMemory, true, false,
       "board 0: frame memory, separate odd, access page 2"},
  };
  for (const Case& c : cases) {
    const monitor::VideoOutput out = monitor::videoOutputOf(c.register0, c.register1);
    EXPECT_EQ(out.source, c.source) << int{c.register0};
    EXPECT_EQ(out.showsFrameMemory(), c.frame) << int{c.register0};
    EXPECT_EQ(out.showsLiveInput(), c.live) << int{c.register0};
    EXPECT_EQ(monitor::describeVideoOutput(0, out), c.text);
  }
  EXPECT_TRUE(monitor::videoOutputOf(0x10, 1).sameLayout(monitor::videoOutputOf(0x18, 1)));
  EXPECT_FALSE(monitor::videoOutputOf(0x10, 1).sameLayout(monitor::videoOutputOf(0x12, 1)));
  EXPECT_FALSE(monitor::videoOutputOf(0x10, 1).sameLayout(monitor::videoOutputOf(0x10, 2)));
}

std::string commandOutput(const std::string& command) {
  std::string text;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
    pclose(pipe);
  }
  return text;
}

TEST(Monitor, ShowsFrameMemoryAsRegisterZeroSelects) {
  if (!XvfbServer::installed()) GTEST_SKIP() << "Xvfb is not installed";
  if (std::system("command -v xdotool >/dev/null && command -v xwd >/dev/null") != 0)
    GTEST_SKIP() << "xdotool or xwd is not installed";
  XvfbServer server(24);
  ASSERT_TRUE(server.running()) << server.error();
  SimStore store;
  std::mt19937 random(17);
  for (uint32_t i = 0; i < board::kWindowSize; ++i) store.frame()[i] = static_cast<uint8_t>(random());
  store.setReg(1, 2);     // access page 2
  store.setReg(0, 0x10);  // frame memory, Mix

  const pid_t monitor = fork();
  if (monitor == 0) {
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    const std::string program = binDir() + "/tesselsim";
    execl(program.c_str(), program.c_str(), "monitor", static_cast<char*>(nullptr));
    _exit(127);
  }
  const std::string window =
      commandOutput("timeout 60 sh -c \"until xdotool search --onlyvisible --name 'tesselsim monitor'; do sleep 0.2; "
                    "done\" 2>/dev/null");
  ASSERT_FALSE(window.empty()) << "the monitor window did not appear";
  const std::string id = window.substr(0, window.find('\n'));
  const std::string file = store.dir() + "/monitor.xwd";

  // The picture area is the window's lowest 644 x 520; its drawing area starts 2 pixels in. The
  // monitor refreshes at video rate, so the screenshot is taken again until the picture is there.
  auto frameShown = [&](const WindowDump& shot) {
    const uint32_t top = shot.height - 520;
    for (uint32_t row = 0; row < 516; ++row)
      for (uint32_t column = 0; column < 640; ++column) {
        const uint8_t v = store.frame()[2 * board::kPageSize + (3 + row) * board::kLinePitch + column];
        if ((shot.pixel(2 + column, top + 2 + row) & 0xFFFFFF) != v * 0x010101u) return false;
      }
    return true;
  };
  auto dark = [&](const WindowDump& shot) {
    const uint32_t top = shot.height - 520;
    for (uint32_t row = 0; row < 516; row += 5)
      if ((shot.pixel(2 + row % 640, top + 2 + row) & 0xFFFFFF) != 0) return false;
    return true;
  };
  WindowDump shot;
  bool shown = false;
  for (int attempt = 0; attempt < 60 && !shown; ++attempt)
    shown = dumpWindow(id, file, shot) && frameShown(shot);
  EXPECT_TRUE(shown) << "the window never showed page 2 of frame memory";
  EXPECT_EQ(shot.width, 644u);

  store.setReg(0, 0x00);  // display off
  bool off = false;
  for (int attempt = 0; attempt < 60 && !off; ++attempt) off = dumpWindow(id, file, shot) && dark(shot);
  EXPECT_TRUE(off) << "the picture stayed after the display was switched off";

  kill(monitor, SIGTERM);
  int status = 0;
  waitpid(monitor, &status, 0);
}

TEST(Monitor, WithoutDisplaySaysSo) {
  SimStore store;
  const std::string command = "env -u DISPLAY " + binDir() + "/tesselsim monitor 2>&1; echo status $?";
  const std::string output = commandOutput(command);
  EXPECT_NE(output.find("tesselsim monitor: no display could be opened"), std::string::npos) << output;
  EXPECT_NE(output.find("status 1"), std::string::npos) << output;
}

}  // namespace
}  // namespace tessel::test
