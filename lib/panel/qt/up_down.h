// A horizontal up-down control: two arrow buttons that move a position within a range, and the
// left and right arrow keys doing the same while it has the focus. It shows no value of its own;
// the panel shows the value in a field beside it.
#pragma once

#include <QWidget>
#include <functional>

class QToolButton;

namespace tessel::panel {

class UpDown final : public QWidget {
 public:
  explicit UpDown(QWidget* parent);

  // Sets range and position without reporting a change.
  void setState(int minimum, int maximum, int position);
  int position() const { return position_; }
  // Called with the new position after each step the user makes.
  void onStep(std::function<void(int)> step) { step_ = std::move(step); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void stepBy(int delta);

  QToolButton* down_;
  QToolButton* up_;
  int minimum_ = 0;
  int maximum_ = 100;
  int position_ = 0;
  std::function<void(int)> step_;
};

}  // namespace tessel::panel
