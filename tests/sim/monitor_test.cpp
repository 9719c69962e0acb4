// tesselsim monitor: what register 0 selects for the video output, the picture composed from the
// live input and frame memory, and the window on a real X server showing each source pixel for
// pixel as register 0 switches between them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "board/board_facts.h"
#include "sim/monitor/output_picture.h"
#include "sim/monitor/video_output.h"
#include "tests/support/command_output.h"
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

TEST(VideoOutput, ComposesEachSource) {
  const uint8_t live[] = {0, 10, 255, 100, 7};
  const uint8_t memory[] = {255, 11, 255, 0, 8};
  struct Case {
    VideoSource source;
    uint8_t expected[5];
  } cases[] = {
      {VideoSource::None, {0, 0, 0, 0, 0}},
      {VideoSource::LiveInput, {0, 10, 255, 100, 7}},
      {VideoSource::FrameMemory, {255, 11, 255, 0, 8}},
      {VideoSource::Both, {128, 11, 255, 50, 8}},
  };
  for (const Case& c : cases) {
    uint8_t out[5] = {1, 2, 3, 4, 5};
    monitor::composeOutput(c.source, live, memory, out, 5);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 5), std::vector<uint8_t>(c.expected, c.expected + 5))
        << static_cast<int>(c.source);
  }
}

void loadLut(sim::Board& board, uint16_t (*entry)(uint32_t)) {
  for (uint32_t i = 0; i < board::kLutEntries; ++i) {
    board.write(board::kLutAddressRegister, board::kLutAddressWrite | i, 2);
    board.write(board::kLutDataRegister, entry(i), 2);
  }
}
uint16_t inverted(uint32_t i) { return static_cast<uint16_t>(board::kLutMaxLevel - i); }
uint16_t unchanged(uint32_t i) { return static_cast<uint16_t>(i); }

// Frame memory with a pattern that tells every byte from its neighbours.
void fillPattern(SimStore& store) {
  for (uint32_t i = 0; i < board::kWindowSize; ++i)
    store.frame()[i] = static_cast<uint8_t>(i * 7 + (i >> 10) * 13);
}

// The frame-memory byte that the live view shows at (x, row) of the picture: the first three
// memory lines carry no picture; Mix shows the memory lines in turn, SeparateEven each even-field
// line twice.
uint8_t shownByte(SimStore& store, uint8_t format, uint32_t page, uint32_t x, uint32_t row) {
  const uint32_t line = format == 0 ? 3 + row : 3 + row / 2;
  return store.frame()[page * board::kPageSize + line * board::kLinePitch + x];
}

TEST(OutputPicture, FlatInputAndFramePatternGiveEachSource) {
  SimStore store;
  sim::Board& board = store.machine().board(0);
  connectInput(store, sim::InputKind::Flat, 600);  // kept in 8 bits: 150; inverted, 423: 105
  fillPattern(store);
  monitor::OutputPicture picture(store.machine(), 0);

  // The input has 512 frame lines; shown from line 3 on, it ends at row 508.
  auto liveAt = [](uint32_t row, uint8_t level) { return row + 3 < 512 ? level : uint8_t{0}; };
  struct Case {
    const char* what;
    uint8_t register0, register1;
    bool inverted;
    std::function<uint8_t(uint32_t x, uint32_t row)> expected;
  } cases[] = {
      {"nothing", 0x00, 0, false, [](uint32_t, uint32_t) { return uint8_t{0}; }},
      {"live input", 0x08, 0, false, [&](uint32_t, uint32_t row) { return liveAt(row, 150); }},
      {"live input through the inverting table", 0x08, 0, true,
       [&](uint32_t, uint32_t row) { return liveAt(row, 105); }},
      {"frame memory, Mix, page 0", 0x10, 0, true,
       [&](uint32_t x, uint32_t row) { return shownByte(store, 0, 0, x, row); }},
      {"both, SeparateEven, page 2", 0x1A, 2, true,
       [&](uint32_t x, uint32_t row) {
         return static_cast<uint8_t>((liveAt(row, 105) + shownByte(store, 2, 2, x, row) + 1) / 2);
       }},
      {"both, Mix, page 1", 0x18, 1, false,
       [&](uint32_t x, uint32_t row) {
         return static_cast<uint8_t>((liveAt(row, 150) + shownByte(store, 0, 1, x, row) + 1) / 2);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    loadLut(board, c.inverted ? inverted : unchanged);
    store.setReg(1, c.register1);
    store.setReg(0, c.register0);
    EXPECT_TRUE(picture.refresh());
    EXPECT_EQ(static_cast<int>(picture.output().source), c.register0 >> 3);
    int wrong = 0;
    for (uint32_t row = 0; row < monitor::kOutputRows; ++row)
      for (uint32_t x = 0; x < monitor::kOutputWidth; ++x)
        if (picture.pixels()[row * monitor::kOutputWidth + x] != c.expected(x, row) && ++wrong <= 3)
          ADD_FAILURE() << "pixel (" << x << ", " << row << ") is "
                        << int{picture.pixels()[row * monitor::kOutputWidth + x]} << ", not "
                        << int{c.expected(x, row)};
    EXPECT_FALSE(picture.refresh()) << "nothing changed on the board";
  }

  // Another input shows at once; so does frame memory that a program changes.
  connectInput(store, sim::InputKind::Flat, 200);
  EXPECT_TRUE(picture.refresh());
  EXPECT_EQ(picture.pixels()[0], (50 + shownByte(store, 0, 1, 0, 0) + 1) / 2);
  store.frame()[board::kPageSize + 3 * board::kLinePitch] ^= 0xFF;
  EXPECT_TRUE(picture.refresh());
  EXPECT_EQ(picture.pixels()[0], (50 + shownByte(store, 0, 1, 0, 0) + 1) / 2);
}

// Live, the scene is the frame that a capture started two fields ago has just stored, in the same
// rows as frame memory shows it; and it moves with the board's clock, not with the monitor's looks.
TEST(OutputPicture, LiveInputIsWhatACaptureStoresAndFollowsTheBoardsClock) {
  SimStore store;
  sim::Board& board = store.machine().board(0);
  connectInput(store, sim::InputKind::Scene);
  loadLut(board, inverted);
  monitor::OutputPicture picture(store.machine(), 0);

  store.setReg(0, 0x10 | board::kCaptureStart);  // frame memory shown, Mix, one capture
  const uint32_t start = board.field();
  while (board.read(0, 1) & board::kCaptureStart) {
  }
  ASSERT_EQ(board.field(), start + 2) << "the capture ended as its second field did";
  ASSERT_TRUE(picture.refresh());
  const std::vector<uint8_t> captured(picture.pixels(), picture.pixels() + monitor::kOutputPixels);
  store.setReg(0, 0x08);  // live input
  ASSERT_TRUE(picture.refresh());
  const std::vector<uint8_t> live(picture.pixels(), picture.pixels() + monitor::kOutputPixels);
  EXPECT_TRUE(live == captured) << "the live frame differs from the one the capture stored";
  EXPECT_NE(live[100 * monitor::kOutputWidth + 100], 0) << "a picture is shown";

  EXPECT_FALSE(picture.refresh()) << "looking does not move the fast clock";
  for (uint32_t i = 0; i < sim::kFastReadsPerField; ++i) board.read(0, 1);
  EXPECT_TRUE(picture.refresh()) << "the next field brings another frame of the scene";
  EXPECT_FALSE(std::equal(live.begin(), live.end(), picture.pixels()));

  // A still input gives the same frame in every field.
  connectInput(store, sim::InputKind::Flat, 300);
  EXPECT_TRUE(picture.refresh());
  for (uint32_t i = 0; i < 4 * sim::kFastReadsPerField; ++i) board.read(0, 1);
  EXPECT_FALSE(picture.refresh());
}

// The picture area is the window's lowest 644 x 520; the picture starts 2 pixels in, on black.
// Switching from one source to another leaves nothing of the one before.
TEST(Monitor, ShowsEachSourceAsRegisterZeroSelects) {
  if (!XvfbServer::installed()) GTEST_SKIP() << "Xvfb is not installed";
  if (std::system("command -v xdotool >/dev/null && command -v xwd >/dev/null") != 0)
    GTEST_SKIP() << "xdotool or xwd is not installed";
  XvfbServer server(24);
  ASSERT_TRUE(server.running()) << server.error();
  SimStore store;
  std::mt19937 random(17);
  for (uint32_t i = 0; i < board::kWindowSize; ++i) store.frame()[i] = static_cast<uint8_t>(random());
  connectInput(store, sim::InputKind::Flat, 600);  // 150 in 8 bits
  store.setReg(1, 2);                              // access page 2
  store.setReg(0, 0x10);                           // frame memory, Mix

  auto startMonitor = [] {
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("QT_QPA_PLATFORM", "xcb", 1);
      const std::string program = binDir() + "/tesselsim";
      execl(program.c_str(), program.c_str(), "monitor", static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  };
  // Until the monitor's window is there, or the monitor has ended.
  auto awaitWindow = [](pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string found;
    while (found.empty() && std::chrono::steady_clock::now() < deadline &&
           waitpid(pid, nullptr, WNOHANG) == 0)
      found = commandOutput("xdotool search --onlyvisible --name 'tesselsim monitor' 2>/dev/null; sleep 0.2");
    return found;
  };
  const pid_t monitor = startMonitor();
  const std::string window = awaitWindow(monitor);
  ASSERT_FALSE(window.empty()) << "the monitor window did not appear";
  const std::string id = window.substr(0, window.find('\n'));
  const std::string file = store.dir() + "/monitor.xwd";

  // The grey at (x, y) of the picture area, or -1 where the note of a display that is off lies.
  using Expected = std::function<int(uint32_t x, uint32_t y)>;
  auto inside = [](uint32_t x, uint32_t y) { return x >= 2 && x < 642 && y >= 2 && y < 518; };
  auto memory = [&](uint32_t x, uint32_t y) { return int{shownByte(store, 0, 2, x - 2, y - 2)}; };
  auto live = [](uint32_t, uint32_t y) { return y - 2 + 3 < 512 ? 150 : 0; };
  const struct Step {
    const char* what;
    uint8_t register0;
    Expected expected;
  } steps[] = {
      {"frame memory", 0x10, [&](uint32_t x, uint32_t y) { return inside(x, y) ? memory(x, y) : 0; }},
      {"live input", 0x08, [&](uint32_t x, uint32_t y) { return inside(x, y) ? live(x, y) : 0; }},
      {"both", 0x18,
       [&](uint32_t x, uint32_t y) { return inside(x, y) ? (live(x, y) + memory(x, y) + 1) / 2 : 0; }},
      {"nothing", 0x00, [](uint32_t, uint32_t y) { return y >= 230 && y < 290 ? -1 : 0; }},
      {"frame memory again", 0x10, [&](uint32_t x, uint32_t y) { return inside(x, y) ? memory(x, y) : 0; }},
  };
  auto wrongPixels = [](const WindowDump& shot, const Expected& expected) {
    const uint32_t top = shot.height - 520;
    uint32_t wrong = 0;
    for (uint32_t y = 0; y < 520; ++y)
      for (uint32_t x = 0; x < 644; ++x) {
        const int grey = expected(x, y);
        if (grey >= 0 && (shot.pixel(x, top + y) & 0xFFFFFF) != static_cast<uint32_t>(grey) * 0x010101u)
          ++wrong;
      }
    return wrong;
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    store.setReg(0, step.register0);
    // The monitor refreshes at video rate, so the screenshot is taken again until the picture is
    // there; a busy machine may keep it waiting, hence a generous bound in time, not in attempts.
    WindowDump shot;
    uint32_t wrong = 1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (wrong != 0 && std::chrono::steady_clock::now() < deadline)
      wrong = dumpWindow(id, file, shot) ? wrongPixels(shot, step.expected) : 1;
    EXPECT_EQ(wrong, 0u) << "pixels of the picture area that never showed what they should";
    EXPECT_EQ(shot.width, 644u);
  }

  kill(monitor, SIGTERM);
  int status = 0;
  waitpid(monitor, &status, 0);
}

// On a 16-bit display the toolkit draws the window and the live input, but the live view cannot
// draw frame memory there: the monitor says so once on standard error, in its status line and in
// the picture area, and nothing else reaches standard error (the toolkit's warnings neither).
TEST(Monitor, SaysWhereTheLiveViewCannotDraw) {
  if (!XvfbServer::installed()) GTEST_SKIP() << "Xvfb is not installed";
  if (std::system("command -v xdotool >/dev/null && command -v xwd >/dev/null") != 0)
    GTEST_SKIP() << "xdotool or xwd is not installed";
  XvfbServer server(16, "-noreset");
  ASSERT_TRUE(server.running()) << server.error();
  SimStore store;
  connectInput(store, sim::InputKind::Flat, 600);  // 150 in 8 bits
  store.setReg(0, 0x10);                           // frame memory, Mix
  const std::string errors = store.dir() + "/monitor.err";

  const pid_t monitor = fork();
  if (monitor == 0) {
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    unsetenv("XDG_RUNTIME_DIR");
    if (!std::freopen(errors.c_str(), "w", stderr)) _exit(126);
    const std::string program = binDir() + "/tesselsim";
    execl(program.c_str(), program.c_str(), "monitor", static_cast<char*>(nullptr));
    _exit(127);
  }
  const std::string said =
      "tesselsim monitor: the live view cannot draw on a 16-bit display (TS_DDrawGetparms returned -3)\n";
  auto errorText = [&] { return commandOutput("cat '" + errors + "'"); };
  std::string window;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while ((window.empty() || errorText() != said) && std::chrono::steady_clock::now() < deadline &&
         waitpid(monitor, nullptr, WNOHANG) == 0)
    window = commandOutput("xdotool search --onlyvisible --name 'tesselsim monitor' 2>/dev/null; sleep 0.2");
  ASSERT_FALSE(window.empty()) << "the monitor window did not appear: " << errorText();
  EXPECT_EQ(errorText(), said);
  const std::string id = window.substr(0, window.find('\n'));
  const std::string file = store.dir() + "/monitor.xwd";

  // Pixels are 5-6-5. The status band lies above the picture area; its plain description of frame
  // memory ends before x = 330, what follows it says that the picture is not shown.
  auto dark = [](uint32_t pixel) {
    return (pixel >> 11) < 8 && ((pixel >> 5) & 0x3F) < 16 && (pixel & 0x1F) < 8;
  };
  auto bright = [](uint32_t pixel) { return (pixel >> 11) >= 16; };
  struct Look {
    uint32_t statusTail = 0;  // dark pixels of the status band right of x = 330
    uint32_t note = 0;        // bright pixels in the rows of the picture area's note
    uint32_t live = 0;        // pixels of grey 150 above the note's rows
  };
  auto look = [&](Look& seen) {
    WindowDump shot;
    if (!dumpWindow(id, file, shot) || shot.bitsPerPixel != 16 || shot.height <= 520) return false;
    const uint32_t top = shot.height - 520;
    seen = Look{};
    for (uint32_t y = 0; y < top; ++y)
      for (uint32_t x = 330; x < shot.width; ++x) seen.statusTail += dark(shot.pixel(x, y));
    for (uint32_t y = 230; y < 290; ++y)
      for (uint32_t x = 0; x < 644; ++x) seen.note += bright(shot.pixel(x, top + y));
    const uint32_t grey150 = (150u >> 3) << 11 | (150u >> 2) << 5 | 150u >> 3;
    for (uint32_t y = 2; y < 200; ++y)
      for (uint32_t x = 2; x < 642; ++x) seen.live += shot.pixel(x, top + y) == grey150;
    return true;
  };
  // Refreshed at video rate: looked at again until the expected picture is there (bounded in time).
  auto awaitLook = [&](const std::function<bool(const Look&)>& wanted) {
    Look seen;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until)
      if (look(seen) && wanted(seen)) break;
    return seen;
  };
  Look refused = awaitLook([](const Look& l) { return l.statusTail > 20 && l.note > 20; });
  EXPECT_GT(refused.statusTail, 20u) << "the status line does not say that frame memory is not shown";
  EXPECT_GT(refused.note, 20u) << "the picture area has no note";
  EXPECT_EQ(refused.live, 0u);

  store.setReg(0, 0x08);  // live input: the toolkit draws it
  Look live = awaitLook([](const Look& l) { return l.live == 640u * 198u && l.statusTail == 0; });
  EXPECT_EQ(live.live, 640u * 198u) << "the live input is not shown";
  EXPECT_EQ(live.statusTail, 0u) << "the status line still says that nothing is shown";

  store.setReg(0, 0x10);
  refused = awaitLook([](const Look& l) { return l.statusTail > 20 && l.note > 20; });
  EXPECT_GT(refused.note, 20u);
  kill(monitor, SIGTERM);
  waitpid(monitor, nullptr, 0);
  EXPECT_EQ(errorText(), said) << "told once, with nothing else";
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
