// The windowed programs on every kind of X display, run as a user runs them on a server of their
// own: where the toolkit cannot paint (8-bit PseudoColor) each says so and ends, where it can
// (16-bit true colour) the windows are drawn; and their standard error holds the kit's words only.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "apps/grabcontrol/instance_counter.h"
#include "apps/letterdemo/single_instance.h"
#include "platform/display_probe.h"
#include "tests/support/command_output.h"
#include "tests/apps/running_copy.h"
#include "tests/support/paths.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/window_dump.h"
#include "tests/support/xvfb_server.h"
#include "tests/tools/run_program.h"

namespace tessel::test {
namespace {

using Environment = std::vector<std::pair<std::string, std::string>>;

constexpr const char* kEightBitRefusal =
    "the display cannot show the windows: it has 8-bit PseudoColor pixels, and they need true colour of 15 "
    "bits or more";

// On the X display of the test's server, unattended. The toolkit a sanitized program starts keeps
// what system libraries made for it until the end: the sanitizer is told of those libraries.
Environment onX(const Environment& more = {}) {
  Environment env = {{"LC_ALL", "C.UTF-8"},
                     {"QT_QPA_PLATFORM", "xcb"},
                     {"TESSEL_AUTO_DISMISS", "1"},
                     {"LSAN_OPTIONS", "print_suppressions=0:suppressions=" + sourceDir() +
                                          "/tests/support/third_party_leaks.supp"}};
  env.insert(env.end(), more.begin(), more.end());
  return env;
}

// A store of the test's own; grabcontrol's counter of running copies is named after it, so nobody
// will use that counter again once the test ends.
struct Store : SimStore {
  ~Store() { shm_unlink(apps::grabcontrol::sharedCounterName().c_str()); }
};

bool haveCommands() {
  return XvfbServer::installed() &&
         std::system("command -v xdotool >/dev/null && command -v xwd >/dev/null") == 0;
}

// The id of a visible window whose name holds `name`, once there (bounded), or empty when the
// copy ended or nothing came.
std::string awaitWindow(const RunningCopy& copy, const std::string& name) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (copy.running() && std::chrono::steady_clock::now() < deadline) {
    const std::string found =
        commandOutput("xdotool search --onlyvisible --name '" + name + "' 2>/dev/null; sleep 0.2");
    if (!found.empty()) return found.substr(0, found.find('\n'));
  }
  return {};
}

TEST(ToolkitDisplay, PaintsOnlyTrueColourOfFifteenBitsOrMore) {
  const struct Case {
    int depth, visualClass;
    bool paints;
  } cases[] = {
      {8, XCB_VISUAL_CLASS_PSEUDO_COLOR, false},  {8, XCB_VISUAL_CLASS_STATIC_GRAY, false},
      {8, XCB_VISUAL_CLASS_TRUE_COLOR, false},    {4, XCB_VISUAL_CLASS_STATIC_COLOR, false},
      {24, XCB_VISUAL_CLASS_PSEUDO_COLOR, false}, {12, XCB_VISUAL_CLASS_TRUE_COLOR, false},
      {15, XCB_VISUAL_CLASS_TRUE_COLOR, true},    {16, XCB_VISUAL_CLASS_TRUE_COLOR, true},
      {24, XCB_VISUAL_CLASS_TRUE_COLOR, true},    {32, XCB_VISUAL_CLASS_TRUE_COLOR, true},
      {24, XCB_VISUAL_CLASS_DIRECT_COLOR, true},
  };
  for (const Case& c : cases) {
    const auto why = platform::toolkitCannotDraw(c.depth, c.visualClass);
    EXPECT_EQ(!why.has_value(), c.paints) << c.depth << " bits, class " << c.visualClass;
  }
  EXPECT_EQ(platform::toolkitCannotDraw(8, XCB_VISUAL_CLASS_PSEUDO_COLOR), kEightBitRefusal);
}

// Before the toolkit makes a window, each program sees that it could not paint one and ends with
// its message: none crashes, none paints black or stays.
TEST(WindowedProgramsOnEightBits, SayWhyAndEnd) {
  if (!XvfbServer::installed()) GTEST_SKIP() << "Xvfb is not installed";
  XvfbServer server(8, "-noreset");
  ASSERT_TRUE(server.running()) << server.error();
  Store store;
  const std::string refusal = std::string(kEightBitRefusal) + "\n";
  const struct Case {
    const char* program;
    std::vector<std::string> arguments;
    int status;
    std::string output, errors;
  } cases[] = {
      {"letterdemo", {}, 1, "", "letterdemo: " + refusal},
      {"circle", {}, 1, "", "リサージュ曲線 デモ: このディスプレイには表示できません。\n" + refusal},
      {"grabcontrol", {}, 1, "", "grabcontrol: " + refusal},
      {"tesselsim", {"monitor"}, 1, "", "tesselsim monitor: " + refusal},
      // A program of the user's own that asks for the control panel is told no, and goes on.
      {"tessel_probe", {"panel"}, 0, "panel 0", "cpanel: the control panel cannot be shown: " + refusal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    RunningCopy copy(c.program, c.arguments, onX());
    const std::string output = copy.readLine();
    EXPECT_EQ(copy.finish(), c.status);
    EXPECT_EQ(output, c.output);
    EXPECT_EQ(copy.errors(), c.errors);
  }
}

// The window's most common colour (its background) is the toolkit's light grey, and text is drawn
// on it: some pixels are dark. Pixels are 16-bit, 5-6-5.
void expectPainted(const std::string& window, const std::string& file) {
  WindowDump shot;
  ASSERT_TRUE(dumpWindow(window, file, shot));
  ASSERT_EQ(shot.bitsPerPixel, 16u);
  std::map<uint32_t, uint32_t> counts;
  uint32_t dark = 0;
  for (uint32_t y = 0; y < shot.height; ++y)
    for (uint32_t x = 0; x < shot.width; ++x) {
      const uint32_t pixel = shot.pixel(x, y);
      ++counts[pixel];
      if ((pixel >> 11) < 8 && ((pixel >> 5) & 0x3F) < 16 && (pixel & 0x1F) < 8) ++dark;
    }
  uint32_t background = 0, most = 0;
  for (const auto& [pixel, count] : counts)
    if (count > most) std::tie(background, most) = std::tie(pixel, count);
  const uint32_t red = background >> 11, green = (background >> 5) & 0x3F, blue = background & 0x1F;
  EXPECT_TRUE(red >= 26 && green >= 52 && blue >= 26 && red == blue)
      << "background " << std::hex << background << " is not a light grey";
  EXPECT_GT(dark, 50u) << "no text is drawn";
}

TEST(WindowedProgramsOnSixteenBits, DrawTheirWindows) {
  if (!haveCommands()) GTEST_SKIP() << "Xvfb, xdotool or xwd is not installed";
  XvfbServer server(16, "-noreset");
  ASSERT_TRUE(server.running()) << server.error();
  Store store;
  const std::string file = store.dir() + "/window.xwd";

  RunningCopy circle("circle", {}, onX());
  const std::string curves = awaitWindow(circle, "リサージュ");
  ASSERT_FALSE(curves.empty()) << circle.errors();
  expectPainted(curves, file);
  circle.kill();

  // letterdemo's text dialog, opened from the keyboard, is drawn too.
  RunningCopy letters("letterdemo", {}, onX({{"TESSEL_AUTO_DISMISS", "0"}}));
  const std::string main = awaitWindow(letters, "文字表示");
  ASSERT_FALSE(main.empty()) << letters.errors();
  expectPainted(main, file);
  commandOutput("xdotool windowfocus --sync " + main + " key --delay 50 alt+c d");
  // The dialog's caption is the start of the main window's.
  std::string dialog;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (dialog.empty() && letters.running() && std::chrono::steady_clock::now() < deadline) {
    std::istringstream found(commandOutput("xdotool search --onlyvisible --name 文字表示; sleep 0.2"));
    for (std::string line; std::getline(found, line);)
      if (line != main) dialog = line;
  }
  ASSERT_FALSE(dialog.empty()) << "the text dialog did not open: " << letters.errors();
  expectPainted(dialog, file);
  EXPECT_TRUE(letters.running());
  letters.kill();
  // What the killed copy left is named after this test's machine: nobody will use it again.
  const std::string path = apps::letterdemo::SingleInstance::socketPath();
  unlink(path.c_str());
  unlink((path + ".lock").c_str());

  // The panel is shown (and closes itself, unattended) in grabcontrol and in a program of the user's.
  RunningCopy control("grabcontrol", {}, onX());
  EXPECT_EQ(control.finish(), 0) << control.errors();
  RunningCopy plain("tessel_probe", {"panel"}, onX());
  EXPECT_EQ(plain.readLine(), "panel 1");
  EXPECT_EQ(plain.finish(), 0) << plain.errors();
}

// The toolkit warns, unasked, of a runtime directory it has not been given; that warning is not
// the kit's and stays off standard error, unless the user asks the toolkit for its messages.
TEST(WindowedPrograms, StandardErrorHoldsTheKitsWordsOnly) {
  Store store;
  Environment offscreen = onX({{"QT_QPA_PLATFORM", "offscreen"}, {"XDG_RUNTIME_DIR", ""}});
  auto with = [&](const Environment& more) {
    Environment env = offscreen;
    env.insert(env.end(), more.begin(), more.end());
    return env;
  };
  const std::string usage = runProgram("grabcontrol", {{"/?"}, "", offscreen, ""}).errors;
  EXPECT_EQ(usage.rfind("GRABCONTROL: ", 0), 0u) << usage;
  EXPECT_EQ(usage.find("QStandardPaths"), std::string::npos) << usage;
  const std::string asked =
      runProgram("grabcontrol", {{"/?"}, "", with({{"QT_LOGGING_RULES", "qt.qpa.xcb=false"}}), ""}).errors;
  EXPECT_NE(asked.find("QStandardPaths: XDG_RUNTIME_DIR not set"), std::string::npos) << asked;
  EXPECT_NE(asked.find(usage), std::string::npos) << asked;

  const ProgramResult panel = runProgram("tessel_probe", {{"panel"}, "", offscreen, ""});
  EXPECT_EQ(panel.output, "panel 1\n");
  EXPECT_EQ(panel.errors, "");

  store.machine().setPlugged(false);
  const ProgramResult letters = runProgram("letterdemo", {{}, "", offscreen, ""});
  EXPECT_EQ(letters.status, 0);
  EXPECT_EQ(letters.errors,
            "letterdemo: the driver is not loaded (tesselsim unplug)\nシステム環境: "
            "ドライバーでエラーが発生しました。\n");
}

}  // namespace
}  // namespace tessel::test
