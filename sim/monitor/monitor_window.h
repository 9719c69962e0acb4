// The monitor's window: a status band and the picture area, which the live view draws into while
// the board shows frame memory. Refreshed at video rate from the board's registers.
#pragma once

#include <QLabel>
#include <QTimer>
#include <QWidget>

#include "sim/monitor/video_output.h"

namespace tessel::sim {
class Board;
}

namespace tessel::monitor {

using sim::Board;

// The picture area: a native window of its own, so that the live view's pictures and Qt's
// painting never meet. Qt paints it only while frame memory is not shown.
class PictureArea : public QWidget {
 public:
  explicit PictureArea(QWidget* parent);
  void setBlank(bool blank, const QString& note);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool blank_ = true;
  QString note_;
};

class MonitorWindow : public QWidget {
 public:
  MonitorWindow(Board& board, uint32_t boardIndex);

 protected:
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void refresh();

  Board& board_;
  uint32_t boardIndex_;
  QLabel* status_;
  PictureArea* picture_;
  QTimer timer_;
  VideoOutput shown_;
  bool bound_ = false;
  bool first_ = true;
};

}  // namespace tessel::monitor
