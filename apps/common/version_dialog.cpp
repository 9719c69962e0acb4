// The version dialog on Qt: a fixed 170 x 99 dialog-unit frame in the dialog font.
#include "apps/common/version_dialog.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <cstdio>

#include "platform/qt/dialog_font.h"
#include "apps/common/message_box.h"
#include "apps/common/version_number.h"
#include "platform/code_page.h"

namespace tessel::apps {
namespace {

constexpr const char* kVersionLabel = "ﾊﾞｰｼﾞｮﾝ";
constexpr const char* kRightsNotice = "All rights reserved.";

QString q(const std::string& utf8) { return QString::fromStdString(utf8); }

QLabel* label(const std::string& text, QWidget* parent, const char* id = nullptr) {
  auto* item = new QLabel(q(text), parent);
  if (id != nullptr) item->setObjectName(QString::fromLatin1(id));
  return item;
}

}  // namespace

VersionDialog::VersionDialog(QWidget* owner, const Program& program, const VersionDialogTexts& texts)
    : QDialog(owner) {
  const tools::ToolIdentity& id = program.identity;
  setFont(dialogs::dialogFont());
  setWindowTitle(q(id.fileDescription + texts.captionSuffix));
  setFixedSize(dialogs::dialogUnits(font(), 170, 99));

  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
  auto* heading = new QVBoxLayout;
  heading->addWidget(label(texts.platformLine, this));
  heading->addWidget(label(id.fileDescription, this, "item1003"));
  auto* version = new QHBoxLayout;
  version->addWidget(label(kVersionLabel, this));
  version->addWidget(label(versionNumber(id.productVersion), this, "item1004"));
  version->addStretch();
  heading->addLayout(version);
  auto* top = new QHBoxLayout;
  top->addWidget(icon, 0, Qt::AlignTop);
  top->addLayout(heading, 1);

  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(line);
  layout->addWidget(label(id.companyName, this, "item1002"));
  layout->addWidget(label(id.legalCopyright, this, "item1005"));
  layout->addWidget(label(kRightsNotice, this));
  layout->addStretch();
  layout->addLayout(buttons);
}

void showVersionDialog(QWidget* owner, const Program& program, const VersionDialogTexts& texts) {
  VersionDialog dialog(owner, program, texts);
  if (autoDismiss()) {
    const tools::ToolIdentity& id = program.identity;
    std::string line =
        platform::fromUtf8(id.fileDescription + texts.captionSuffix + ": " + id.fileDescription + " " +
                               kVersionLabel + " " + versionNumber(id.productVersion) + "\n",
                           platform::userCodePage());
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }
  acceptWhenUnattended(dialog);
  dialog.exec();
}

}  // namespace tessel::apps
