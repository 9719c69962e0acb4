// letterdemo's Qt layer under the offscreen platform: the dialogs show and return the values, the
// menu carries the commands, and a window brought forward is restored when minimised.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "apps/common/version_dialog.h"
#include "apps/letterdemo/main_window.h"
#include "apps/letterdemo/text_dialog.h"
#include "apps/letterdemo/texts.h"
#include "board/board_facts.h"
#include "tests/support/sim_fixture.h"

namespace tessel::apps::letterdemo {
namespace {

// One application for the whole suite, made before the first test and ended after the last,
// while the toolkit's own statics still live.
class ApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    application_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override { application_.reset(); }

 private:
  int argc_ = 1;
  char name_[32] = "letterdemo_widgets_tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> application_;
};
const ::testing::Environment* const kApplication =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

template <typename T>
T* child(QWidget& parent, const char* name) {
  return parent.findChild<T*>(QString::fromLatin1(name));
}

TEST(TextDialogView, ShowsTheFieldsAndGivesBackTheEdits) {
  DialogFields start{"Welcome to Tessel", "50", "50", "ＭＳ Ｐ明朝", "50", true};
  TextDialog dialog(nullptr, start);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("文字表示"));
  EXPECT_EQ(dialog.fields(), start);
  auto* text = child<QLineEdit>(dialog, "edit1031");
  ASSERT_NE(text, nullptr);
  // Each field's label carries its mnemonic.
  bool textLabelled = false;
  for (QLabel* label : dialog.findChildren<QLabel*>())
    textLabelled |= label->buddy() == text && label->text() == QStringLiteral("表示文字列(&T):");
  EXPECT_TRUE(textLabelled);
  text->setText(QStringLiteral("漢字"));
  child<QLineEdit>(dialog, "edit1033")->setText(QStringLiteral("300"));
  child<QCheckBox>(dialog, "check1036")->setChecked(false);
  EXPECT_EQ(dialog.fields(), (DialogFields{"漢字", "50", "300", "ＭＳ Ｐ明朝", "50", false}));
}

TEST(VersionDialogView, CaptionAndVersion) {
  Program program(kVersion, tools::MessageCatalogue(kTexts));
  VersionDialog dialog(nullptr, program, {kPlatformLine, kVersionCaptionSuffix});
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("文字表示ｻﾝﾌﾟﾙのﾊﾞｰｼﾞｮﾝ情報"));
  EXPECT_EQ(child<QLabel>(dialog, "item1003")->text(), QStringLiteral("文字表示ｻﾝﾌﾟﾙ"));
  EXPECT_EQ(child<QLabel>(dialog, "item1004")->text(), QStringLiteral("1.5"));
  // The dialog font's name is a Windows one; the face that stands for it is the IPA gothic.
  EXPECT_EQ(QFontInfo(dialog.font()).family(), QStringLiteral("IPAPGothic"));
}

TEST(MainWindowView, MenuCommandsAndComingForward) {
  test::SimStore store;
  std::memset(store.frame(), 9, board::kWindowSize);
  Program program(kVersion, tools::MessageCatalogue(kTexts));
  MainWindow window(program);
  ASSERT_TRUE(window.bound());
  EXPECT_EQ(window.windowTitle(), QStringLiteral("文字表示ｻﾝﾌﾟﾙ"));
  QStringList menus;
  for (QAction* menu : window.menuBar()->actions()) {
    QStringList items;
    for (QAction* item : menu->menu()->actions()) items << item->text();
    menus << menu->text() + " " + items.join(QStringLiteral(","));
  }
  EXPECT_EQ(menus, (QStringList{QStringLiteral("ﾌｧｲﾙ(&F) 終了(&X)"),
                                QStringLiteral("操作(&C) 文字表示(&D)...,消去(&C)"),
                                QStringLiteral("ﾍﾙﾌﾟ(&H) ﾊﾞｰｼﾞｮﾝ情報(&A)...")}));
  window.findChild<QAction*>(QStringLiteral("command40023"))->trigger();
  EXPECT_EQ(store.frame()[0], 0);
  EXPECT_EQ(store.frame()[board::kPageSize - 1], 0);
  EXPECT_EQ(store.frame()[board::kPageSize], 9);

  // OK of the text dialog draws the text; a second OK with the same values takes it away again.
  qputenv("TESSEL_AUTO_DISMISS", "1");
  const std::vector<uint8_t> before(store.frame(), store.frame() + board::kWindowSize);
  QAction* text = window.findChild<QAction*>(QStringLiteral("command40022"));
  text->trigger();
  size_t changed = 0;
  for (uint32_t i = 0; i < board::kWindowSize; ++i) changed += store.frame()[i] != before[i];
  EXPECT_GT(changed, 1000u);
  text->trigger();
  EXPECT_TRUE(std::equal(before.begin(), before.end(), store.frame()));
  qunsetenv("TESSEL_AUTO_DISMISS");

  window.showMinimized();
  ASSERT_TRUE(window.isMinimized());
  window.comeForward();
  EXPECT_FALSE(window.isMinimized());
  EXPECT_TRUE(window.isVisible());
}

}  // namespace
}  // namespace tessel::apps::letterdemo
