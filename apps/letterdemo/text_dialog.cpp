// The text dialog on Qt: a fixed 154 x 145 dialog-unit frame in the dialog font; labels carry the
// mnemonics of the fields they stand before.
#include "apps/letterdemo/text_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/dialog_font.h"

namespace tessel::apps::letterdemo {
namespace {

QString q(const std::string& utf8) { return QString::fromStdString(utf8); }

QLineEdit* edit(QWidget* parent, const char* id, const std::string& value) {
  auto* field = new QLineEdit(q(value), parent);
  field->setObjectName(QString::fromLatin1(id));
  return field;
}

QLabel* labelFor(const char* caption, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(QString::fromUtf8(caption), parent);
  label->setBuddy(buddy);
  return label;
}

}  // namespace

TextDialog::TextDialog(QWidget* owner, const DialogFields& f) : QDialog(owner) {
  setFont(dialogs::dialogFont());
  setWindowTitle(QStringLiteral("文字表示"));
  setFixedSize(dialogs::dialogUnits(font(), 154, 145));

  text_ = edit(this, "edit1031", f.text);
  x_ = edit(this, "edit1032", f.x);
  y_ = edit(this, "edit1033", f.y);
  faceName_ = edit(this, "edit1034", f.faceName);
  size_ = edit(this, "edit1035", f.size);
  italic_ = new QCheckBox(QStringLiteral("イタリック(&I)"), this);
  italic_->setObjectName(QStringLiteral("check1036"));
  italic_->setChecked(f.italic);

  auto* position = new QHBoxLayout;
  position->addWidget(labelFor("&ｘ", x_, this));
  position->addWidget(x_);
  position->addWidget(labelFor("&y", y_, this));
  position->addWidget(y_);

  auto* grid = new QGridLayout;
  grid->addWidget(labelFor("表示文字列(&T):", text_, this), 0, 0, 1, 2);
  grid->addWidget(text_, 1, 0, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("表示位置:"), this), 2, 0);
  grid->addLayout(position, 2, 1);
  grid->addWidget(labelFor("フォント名(&F):", faceName_, this), 3, 0, 1, 2);
  grid->addWidget(faceName_, 4, 0, 1, 2);
  grid->addWidget(labelFor("サイズ(&S)", size_, this), 5, 0);
  grid->addWidget(size_, 5, 1);
  grid->addWidget(italic_, 6, 0, 1, 2);

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("button1"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
  cancel->setObjectName(QStringLiteral("button2"));
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addStretch();
  layout->addLayout(buttons);
}

DialogFields TextDialog::fields() const {
  return {text_->text().toStdString(),     x_->text().toStdString(),    y_->text().toStdString(),
          faceName_->text().toStdString(), size_->text().toStdString(), italic_->isChecked()};
}

}  // namespace tessel::apps::letterdemo
