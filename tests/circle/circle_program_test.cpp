// circle run as a person runs it: under Xvfb, driven with the keyboard, on the simulated board.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "apps/circle/curve_controls.h"
#include "tests/support/paths.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/xvfb_server.h"
#include "tests/tools/run_program.h"

namespace circle {
namespace {

using tessel::test::SimStore;

constexpr const char* kMainWindow = "リサージュ";
constexpr const char* kAboutWindow = "ﾊﾞｰｼﾞｮﾝ情報";

bool haveCommand(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null").c_str()) == 0;
}

std::string quoted(const std::string& text) {
  std::string word = "'";
  return word.append(text).append("'");
}

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

struct DriveResult {
  std::string report;  // the script's "exit=N", or what went wrong
  std::string errors;  // circle's standard error
};

// Runs circle on an X server of its own and drives it through `steps` (see drive_window.sh). Xvfb
// picks a free display number itself; it must not reset when its last client leaves, since the
// script's xdotool searches connect and leave while the program is still starting, and a program
// that connects during a reset is turned away.
DriveResult drive(const SimStore& store, const std::vector<std::string>& steps,
                  const std::string& program = tessel::test::binDir() + "/circle") {
  tessel::test::XvfbServer server(24, "-noreset");
  if (!server.running()) return {"no X server: " + server.error(), ""};
  const std::string out = store.dir() + "/drive.out", err = store.dir() + "/drive.err";
  std::vector<std::string> words = {tessel::test::sourceDir() + "/tests/circle/drive_window.sh", program};
  words.insert(words.end(), steps.begin(), steps.end());
  const std::string suppressions = tessel::test::sourceDir() + "/tests/support/third_party_leaks.supp";
  std::string command = "LC_ALL=C.UTF-8 LSAN_OPTIONS=suppressions=" + quoted(suppressions);
  for (const std::string& word : words) command.append(" ").append(quoted(word));
  command.append(" >").append(quoted(out)).append(" 2>").append(quoted(err));
  std::system(command.c_str());
  std::string report = readFile(out);
  while (!report.empty() && report.back() == '\n') report.pop_back();
  return {report, readFile(err)};
}

class CircleProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tessel::test::XvfbServer::installed() || !haveCommand("xdotool"))
      GTEST_SKIP() << "Xvfb or xdotool is not installed";
  }
  SimStore store_;
};

TEST(CircleWithoutDisplay, SaysSoAndFails) {
  tessel::test::ProgramRun run;
  run.environment = {
      {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", "xcb"}, {"LC_ALL", "C.UTF-8"}};
  const tessel::test::ProgramResult result = tessel::test::runProgram("circle", run);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.errors, "リサージュ曲線 デモ: ディスプレイを開けませんでした。\n");
}

TEST_F(CircleProgram, BoardThatCannotBeSelectedEndsTheProgram) {
  store_.machine().setPlugged(false);
  const DriveResult result =
      drive(store_, {std::string("wait:") + kMainWindow, std::string("focus:") + kMainWindow, "key:Return"});
  EXPECT_EQ(result.report, "exit=1");
  EXPECT_NE(result.errors.find("リサージュ曲線 デモ: 指定のボードが選択できませんでした。\n"),
            std::string::npos)
      << result.errors;
}

// A copy of the program with no library directory beside it cannot load ts_vbas.
TEST_F(CircleProgram, BoardLibraryThatCannotBeLoadedEndsTheProgram) {
  const std::string copy = store_.dir() + "/bin/circle";
  std::filesystem::create_directories(store_.dir() + "/bin");
  std::filesystem::copy_file(tessel::test::binDir() + "/circle", copy);
  const DriveResult result = drive(
      store_, {std::string("wait:") + kMainWindow, std::string("focus:") + kMainWindow, "key:Return"}, copy);
  EXPECT_EQ(result.report, "exit=1");
  EXPECT_NE(result.errors.find("リサージュ曲線 デモ: ボード ライブラリ ts_vbas を読み込めませんでした。\n"),
            std::string::npos)
      << result.errors;
  EXPECT_NE(result.errors.find("libts_vbas.so.1"), std::string::npos) << result.errors;
}

// Draw (the first button has the focus), clear (Tab to the next), draw again, open and close the
// version window, and leave through the file menu.
TEST_F(CircleProgram, DrawsClearsAndQuitsByKeyboard) {
  uint8_t* page = store_.frame();
  std::memset(page, 0x5A, 0x80000);
  const std::string main = std::string("wait:") + kMainWindow, focus = std::string("focus:") + kMainWindow;
  const DriveResult result =
      drive(store_, {main, focus, "key:Return", "key:Tab", "key:Return", "key:shift+Tab", "key:Return",
                     "key:alt+h", "key:a", std::string("wait:") + kAboutWindow, "key:Escape",
                     std::string("gone:") + kAboutWindow, focus, "key:alt+f", "key:x"});
  ASSERT_EQ(result.report, "exit=0") << result.errors;
  EXPECT_EQ(store_.reg(0) & 0x7F, 0x50);
  EXPECT_EQ(store_.reg(1), 0x80);

  CurveControls controls;
  controls.restoreStandard();
  std::set<uint32_t> curve;
  for (CurvePoint p : lissajousPoints(controls.parameters())) curve.insert(p.x + p.y * 1024u);
  for (uint32_t line = 0; line < 512; ++line) {
    for (uint32_t x = 0; x < 1024; ++x) {
      const uint32_t offset = line * 1024 + x;
      const uint8_t expected = x >= 640 ? 0x5A : curve.count(offset) != 0 ? 255 : 0;
      ASSERT_EQ(page[offset], expected) << "pixel " << x << " of line " << line;
    }
  }
}

}  // namespace
}  // namespace circle
