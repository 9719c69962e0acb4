// The monitor's window: a status band and the picture area. Refreshed at video rate from the
// board: the live view draws frame memory into the picture area while the board shows frame memory
// alone; Qt draws the composed output for live input and for both superimposed.
#pragma once

#include <QImage>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include "sim/monitor/output_picture.h"

namespace tessel::monitor {

// The picture area: a native window of its own, so that the live view's pictures and Qt's
// painting never meet. Qt paints it black when the live view draws, so that an exposed area never
// shows an old picture, and black with a note where there is no picture (the display is off, or
// the live view cannot draw on this display).
class PictureArea : public QWidget {
 public:
  explicit PictureArea(QWidget* parent);
  // The live view draws the picture.
  void showLiveView();
  // Qt draws these kOutputPixels grey levels; copied.
  void showPicture(const uint8_t* pixels);
  void showOff(const QString& note);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  enum class Mode { LiveView, Picture, Off };
  void setMode(Mode mode);

  Mode mode_ = Mode::Off;
  QImage picture_;
  QString note_;
};

class MonitorWindow : public QWidget {
 public:
  MonitorWindow(sim::Machine& machine, uint32_t boardIndex);

 protected:
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void refresh();
  // Binds the live view to the picture area; false (told once in the status line and on standard
  // error) when it refuses, as on a display whose pixels it cannot draw.
  bool bindLiveView();

  uint32_t boardIndex_;
  OutputPicture picture_;
  QLabel* status_;
  PictureArea* area_;
  QTimer timer_;
  VideoOutput bound_;
  bool isBound_ = false;
  QString refusal_;  // why the live view does not draw, or empty
};

}  // namespace tessel::monitor
