// The control panel's window as a person uses it: keys sent to the dialog that cpanel opens, under
// the toolkit's offscreen platform, with the library, its panel module and the simulated board of
// a store of the test's own. Links only the shared library, as a program does.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/tessel.h"
#include "tests/support/paths.h"
#include "tests/tools/run_program.h"

namespace fs = std::filesystem;
using namespace tessel::test;

namespace {

std::string readFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A fast-clock store and a working directory of the test's own, removed at the end.
class PanelViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tessel-panel-view-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directory(root_ / "work");
    setenv("TESSEL_SIM_DIR", (root_ / "sim").c_str(), 1);
    ASSERT_EQ(tesselsim({"init", "--fast-clock"}), 0);
  }
  void TearDown() override { fs::remove_all(root_); }

  int tesselsim(std::vector<std::string> arguments) {
    return runProgram("tesselsim", ProgramRun{std::move(arguments), "", {}, ""}).status;
  }

  fs::path root_;
};

TEST_F(PanelViewTest, MnemonicsCaptureAndSaveSettings) {
  // The board's input is one flat level; a capture puts its upper 8 bits into frame memory.
  ASSERT_EQ(tesselsim({"input", "flat", "600"}), 0);
  ASSERT_EQ(chdir((root_ / "work").c_str()), 0);
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "panel_view_tests";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);

  uintptr_t window = 0;
  uint16_t io = 0;
  ASSERT_NE(frmOpen(TESSEL_DEVICE_ID, 0, &window, &io), 0);
  for (uint32_t offset = 0; offset < 0x80000; offset += 4) vmwr_d(offset, 0x07070707);

  QString title;
  int afterOneShot = -1;
  bool savedWhileOpen = false;
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr) return;
    title = dialog->windowTitle();
    // Mnemonics act in the active window, as they do for a person.
    dialog->activateWindow();
    if (!QTest::qWaitForWindowActive(dialog)) return;
    // A mnemonic presses its button and clicks it a moment later, as the toolkit shows a click.
    QTest::keyClick(dialog->windowHandle(), Qt::Key_T, Qt::AltModifier);  // ﾜﾝｼｮｯﾄ(&T)
    // A capture that never lands shows as the unchanged 7 below.
    (void)QTest::qWaitFor([] { return vmrd_b(320 + 1024 * 200) != 7; }, 5000);
    afterOneShot = static_cast<int>(vmrd_b(320 + 1024 * 200));
    QTest::keyClick(dialog->windowHandle(), Qt::Key_R, Qt::AltModifier);  // 設定保存(&R)
    savedWhileOpen = QTest::qWaitFor([] { return fs::exists("tessel.dfn"); }, 5000);
    QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
  });
  EXPECT_EQ(cpanel(0, 0), 1);
  frmClose(window);

  EXPECT_EQ(title.toStdString(), "Tessel ｺﾝﾄﾛｰﾙ ﾊﾟﾈﾙ ･ ﾎﾞｰﾄﾞ 0");
  EXPECT_EQ(afterOneShot, 600 >> 2);
  EXPECT_TRUE(savedWhileOpen);
  std::string settings = readFile("tessel.dfn");
  EXPECT_NE(settings.find("PORT_D0="), std::string::npos) << settings;
  EXPECT_NE(settings.find("GAMMA=2.20\n"), std::string::npos) << settings;
}

// A plain C program with no toolkit of its own: the module makes the application object; without
// a display the panel is refused with a reason, and the process goes on.
TEST_F(PanelViewTest, PlainProgramWithAndWithoutDisplay) {
  // The toolkit that the panel's module starts lives until the process ends, with what system
  // libraries made for it; the sanitizer is told of those libraries, not of the kit.
  const std::string suppressions = "suppressions=" + sourceDir() + "/tests/support/third_party_leaks.supp";
  ProgramRun offscreen{
      {"panel"},
      "",
      {{"QT_QPA_PLATFORM", "offscreen"}, {"TESSEL_AUTO_DISMISS", "1"}, {"LSAN_OPTIONS", suppressions}},
      ""};
  offscreen.directory = (root_ / "work").string();
  ProgramResult shown = runProgram("tessel_probe", offscreen);
  EXPECT_EQ(shown.status, 0) << shown.errors;
  EXPECT_EQ(shown.output, "panel 1\n");

  ProgramRun headless{
      {"panel"},
      "",
      {{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"LSAN_OPTIONS", suppressions}},
      ""};
  headless.directory = (root_ / "work").string();
  ProgramResult refused = runProgram("tessel_probe", headless);
  EXPECT_EQ(refused.status, 0);
  EXPECT_EQ(refused.output, "panel 0\n");
  EXPECT_NE(refused.errors.find("cpanel: the control panel cannot be shown: no display could be opened"),
            std::string::npos)
      << refused.errors;
}

}  // namespace
