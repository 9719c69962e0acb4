// The message routine of the windowed programs. Every box also writes "caption: text" to standard
// error, so that a start from a terminal or a script shows why the program ended.
//
// Unattended runs: with TESSEL_AUTO_DISMISS=1 in the environment, every box and dialog of the
// windowed programs is built and shown as usual and then accepted at once, as if a person had
// pressed its default button (the tests run the programs so). A dialog that has no line of its
// own on standard error then writes its caption and its texts there instead.
#pragma once

#include <string>

#include "apps/common/program.h"

class QDialog;
#include "platform/qt/unattended.h"

class QWidget;

namespace tessel::apps {

enum class MessageIcon { Error, Information };

// True when boxes and dialogs accept themselves (TESSEL_AUTO_DISMISS=1).
using dialogs::autoDismiss;

// Makes `dialog` accept itself as soon as it runs, when boxes and dialogs accept themselves.
void acceptWhenUnattended(QDialog& dialog);

// Shows a box with `caption` and `text` (UTF-8) and the icon, owned by `owner` (null: no owner),
// after writing its line to standard error; returns the button pressed (1 for OK).
int showMessageBox(QWidget* owner, const MessageTexts& message, MessageIcon icon);

// showMessage(owner, caption id, icon, text id, arguments...): the box of composeMessage; when
// the text cannot be formatted nothing is shown and the result is -1.
int showMessage(QWidget* owner, const Program& program, int captionId, MessageIcon icon, int textId, ...);

}  // namespace tessel::apps
