// The version window: what the demo is and its version, closed with OK.
#pragma once

#include <QDialog>

namespace circle {

class AboutForm : public QDialog {
 public:
  explicit AboutForm(QWidget* parent);
};

}  // namespace circle
