// Message boxes on Qt.
#include "apps/common/message_box.h"

#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tessel::apps {

void acceptWhenUnattended(QDialog& dialog) {
  if (autoDismiss()) QTimer::singleShot(0, &dialog, &QDialog::accept);
}

int showMessageBox(QWidget* owner, const MessageTexts& message, MessageIcon icon) {
  std::string line = messageLine(message);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  QMessageBox box(icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::Information,
                  QString::fromStdString(message.caption), QString::fromStdString(message.text),
                  QMessageBox::Ok, owner);
  if (autoDismiss()) QTimer::singleShot(0, &box, [&box] { box.done(QMessageBox::Ok); });
  return box.exec() == QMessageBox::Ok ? 1 : 2;
}

int showMessage(QWidget* owner, const Program& program, int captionId, MessageIcon icon, int textId, ...) {
  va_list arguments;
  va_start(arguments, textId);
  std::optional<MessageTexts> message = composeMessage(program, captionId, textId, arguments);
  va_end(arguments);
  if (!message) return -1;
  return showMessageBox(owner, *message, icon);
}

}  // namespace tessel::apps
