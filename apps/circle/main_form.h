// The demo's main window: the x and y frames of scroll bars and labels, the four buttons and the
// menus, a thin view over CurveControls and the drawing routines.
#pragma once

#include <QMainWindow>
#include <array>

#include "apps/circle/board_routines.h"
#include "apps/circle/curve_controls.h"

class QLabel;
class QScrollBar;
class QGroupBox;

namespace circle {

class MainForm : public QMainWindow {
 public:
  explicit MainForm(BoardRoutines& board);

  // The standard settings, shown in all eight scroll bars and labels.
  void restoreStandard();

 private:
  struct Row {
    QScrollBar* bar;
    QLabel* label;
  };
  QGroupBox* makeFrame(Axis axis);
  void buildMenus();
  void showRow(Axis axis, Knob knob);
  void showAbout();
  Row& row(Axis axis, Knob knob) { return rows_[static_cast<size_t>(axis)][static_cast<size_t>(knob)]; }

  BoardRoutines& board_;
  CurveControls controls_;
  std::array<std::array<Row, 4>, 2> rows_{};
};

}  // namespace circle
