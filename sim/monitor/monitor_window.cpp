// The monitor looks at the board without moving its fast clock, and binds the live view again
// whenever the layout it reads or the window's place changes.
#include "sim/monitor/monitor_window.h"

#include <QPainter>
#include <QVBoxLayout>

#include "board/board_facts.h"
#include "lib/tessel.h"

namespace tessel::monitor {
namespace {

// One refresh per video frame (two fields).
constexpr int kFrameMilliseconds = static_cast<int>(2000.0 / board::kFieldsPerSecond + 0.5);

}  // namespace

PictureArea::PictureArea(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_NativeWindow);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFixedSize(kPictureAreaWidth, kPictureAreaHeight);
}

void PictureArea::setMode(Mode mode) {
  if (mode == mode_) return;
  mode_ = mode;
  update();
}

void PictureArea::showLiveView() { setMode(Mode::LiveView); }

void PictureArea::showPicture(const uint8_t* pixels) {
  picture_ = QImage(pixels, kOutputWidth, kOutputRows, kOutputWidth, QImage::Format_Grayscale8).copy();
  mode_ = Mode::Picture;
  update();
}

void PictureArea::showOff(const QString& note) {
  if (note != note_) update();
  note_ = note;
  setMode(Mode::Off);
}

void PictureArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (mode_ == Mode::Picture) {
    painter.drawImage(kPictureBorder, kPictureBorder, picture_);
  } else if (mode_ == Mode::Off) {
    painter.setPen(QColor(160, 160, 160));
    painter.drawText(rect(), Qt::AlignCenter, note_);
  }
}

MonitorWindow::MonitorWindow(sim::Machine& machine, uint32_t boardIndex)
    : boardIndex_(boardIndex), picture_(machine, boardIndex) {
  setWindowTitle(QString("tesselsim monitor - board %1").arg(boardIndex));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  status_ = new QLabel(this);
  status_->setContentsMargins(6, 3, 6, 3);
  area_ = new PictureArea(this);
  layout->addWidget(status_);
  layout->addWidget(area_);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(&timer_, &QTimer::timeout, this, [this] { refresh(); });
  timer_.start(kFrameMilliseconds);
}

void MonitorWindow::moveEvent(QMoveEvent*) { isBound_ = false; }
void MonitorWindow::showEvent(QShowEvent*) { isBound_ = false; }

void MonitorWindow::refresh() {
  const bool changed = picture_.refresh();
  const VideoOutput& output = picture_.output();
  const QString status = QString::fromStdString(describeVideoOutput(boardIndex_, output));
  if (status != status_->text()) status_->setText(status);

  switch (output.source) {
    case VideoSource::FrameMemory:
      // Frame memory alone goes through the library's live view, as a program shows it.
      area_->showLiveView();
      if (!isBound_ || !output.sameLayout(bound_)) {
        isBound_ = TS_DDrawGetparms(area_->winId(), 0) == 0;
        bound_ = output;
      }
      if (isBound_) TS_DDrawShow();
      break;
    case VideoSource::None:
      area_->showOff("display off");
      break;
    default:
      if (changed) area_->showPicture(picture_.pixels());
      break;
  }
}

}  // namespace tessel::monitor
