// The text dialog: text, position, font name, size and italic, with OK and Cancel.
#pragma once

#include <QDialog>

#include "apps/letterdemo/text_settings.h"

class QCheckBox;
class QLineEdit;

namespace tessel::apps::letterdemo {

class TextDialog : public QDialog {
 public:
  TextDialog(QWidget* owner, const DialogFields& fields);
  // The fields as they stand (what OK takes).
  DialogFields fields() const;

 private:
  QLineEdit* text_;
  QLineEdit* x_;
  QLineEdit* y_;
  QLineEdit* faceName_;
  QLineEdit* size_;
  QCheckBox* italic_;
};

}  // namespace tessel::apps::letterdemo
