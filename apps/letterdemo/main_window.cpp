// The main window on Qt.
#include "apps/letterdemo/main_window.h"

#include <QAction>
#include <QMenuBar>
#include <QPixmap>
#include <QShortcut>
#include <cstdio>

#include "apps/common/message_box.h"
#include "apps/common/version_dialog.h"
#include "apps/letterdemo/text_dialog.h"
#include "apps/letterdemo/texts.h"

namespace tessel::apps::letterdemo {
namespace {

// GetDeviceCaps(NUMCOLORS) as the display would answer: -1 on a display deeper than a palette.
int displayColours() {
  int depth = QPixmap::defaultDepth();
  return depth > 8 ? -1 : 1 << depth;
}

}  // namespace

MainWindow::MainWindow(const Program& program) : program_(program), codePage_(platform::userCodePage()) {
  setWindowTitle(QString::fromStdString(program.identity.fileDescription));
  setStyleSheet(QStringLiteral("QMainWindow { background: white; }"));
  resize(640, 480);  // the toolkit's own default fits the menu bar alone
  if (int failure = board_.bind(); failure != 0) {
    if (!board_.driverFailure().empty())
      std::fprintf(stderr, "letterdemo: %s\n", board_.driverFailure().c_str());
    showMessage(nullptr, program_, text::kSystemCaption, MessageIcon::Error, failure);
    return;
  }
  bound_ = true;
  settings_ = defaultSettings(program_.catalogue, codePage_);
  palette_ = greyLevels(displayColours());
  buildMenu();
}

MainWindow::~MainWindow() { board_.release(); }

void MainWindow::buildMenu() {
  auto add = [this](QMenu* menu, const char* caption, int id) {
    QAction* action = menu->addAction(QString::fromUtf8(caption));
    action->setObjectName(QStringLiteral("command%1").arg(id));
    connect(action, &QAction::triggered, this, [this, id] { command(id); });
  };
  QMenu* file = menuBar()->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
  add(file, "終了(&X)", kExitCommand);
  QMenu* operation = menuBar()->addMenu(QStringLiteral("操作(&C)"));
  add(operation, "文字表示(&D)...", kTextCommand);
  add(operation, "消去(&C)", kClearCommand);
  QMenu* help = menuBar()->addMenu(QStringLiteral("ﾍﾙﾌﾟ(&H)"));
  add(help, "ﾊﾞｰｼﾞｮﾝ情報(&A)...", kVersionCommand);
  // Accelerators: Alt with "?" or "/" opens the version dialog ("?" is typed with Shift on most
  // layouts, and the toolkit then sees Shift too). F1 stands for a command the window does not
  // handle, so it has no shortcut here.
  for (const char* keys : {"Alt+?", "Alt+Shift+?", "Alt+/"}) {
    auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(keys)), this);
    connect(shortcut, &QShortcut::activated, this, [this] { command(kVersionCommand); });
  }
}

void MainWindow::command(int id) {
  switch (id) {
    case kExitCommand:
      close();
      break;
    case kTextCommand: {
      TextDialog dialog(this, fieldsOf(settings_, codePage_));
      acceptWhenUnattended(dialog);
      if (dialog.exec() != QDialog::Accepted) break;
      settings_ = settingsOf(dialog.fields(), codePage_);
      board_.draw(settings_, codePage_);
      break;
    }
    case kClearCommand:
      board_.clearPage();
      break;
    case kVersionCommand:
      showVersionDialog(this, program_, {kPlatformLine, kVersionCaptionSuffix});
      break;
    default:
      break;
  }
}

void MainWindow::comeForward() {
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
}

}  // namespace tessel::apps::letterdemo
