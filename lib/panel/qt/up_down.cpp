// Horizontal up-down control.
#include "lib/panel/qt/up_down.h"

#include <QEvent>
#include <QKeyEvent>
#include <QToolButton>

namespace tessel::panel {

UpDown::UpDown(QWidget* parent) : QWidget(parent), down_(new QToolButton(this)), up_(new QToolButton(this)) {
  setFocusPolicy(Qt::StrongFocus);
  for (QToolButton* button : {down_, up_}) {
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
  }
  down_->setArrowType(Qt::LeftArrow);
  up_->setArrowType(Qt::RightArrow);
  connect(down_, &QToolButton::clicked, this, [this] { stepBy(-1); });
  connect(up_, &QToolButton::clicked, this, [this] { stepBy(1); });
}

void UpDown::setState(int minimum, int maximum, int position) {
  minimum_ = minimum;
  maximum_ = maximum;
  position_ = position;
}

void UpDown::stepBy(int delta) {
  int next = position_ + delta;
  if (next < minimum_ || next > maximum_) return;  // at an end the control stays put
  position_ = next;
  if (step_) step_(position_);
}

void UpDown::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
      stepBy(-1);
      break;
    case Qt::Key_Right:
    case Qt::Key_Up:
      stepBy(1);
      break;
    default:
      QWidget::keyPressEvent(event);
  }
}

void UpDown::resizeEvent(QResizeEvent*) {
  int half = width() / 2;
  down_->setGeometry(0, 0, half, height());
  up_->setGeometry(half, 0, width() - half, height());
}

void UpDown::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) {
    down_->setEnabled(isEnabled());
    up_->setEnabled(isEnabled());
  }
  QWidget::changeEvent(event);
}

}  // namespace tessel::panel
