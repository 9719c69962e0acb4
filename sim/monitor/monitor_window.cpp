// The monitor looks at the board without moving its fast clock, and binds the live view again
// whenever the layout it reads or the window's place changes.
#include "sim/monitor/monitor_window.h"

#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <cstdio>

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
  // The picture area sets the window's width; a long status is cut rather than widening it.
  status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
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
  QString status = QString::fromStdString(describeVideoOutput(boardIndex_, output));

  switch (output.source) {
    case VideoSource::FrameMemory:
      // Frame memory alone goes through the library's live view, as a program shows it.
      if (!isBound_ || !output.sameLayout(bound_)) {
        isBound_ = bindLiveView();
        bound_ = output;
      }
      if (isBound_) {
        area_->showLiveView();
        TS_DDrawShow();
      } else {
        area_->showOff(refusal_);
        status += " - not shown on this display";
      }
      break;
    case VideoSource::None:
      area_->showOff("display off");
      break;
    default:
      if (changed) area_->showPicture(picture_.pixels());
      break;
  }
  if (status != status_->text()) status_->setText(status);
}

bool MonitorWindow::bindLiveView() {
  const int32_t result = TS_DDrawGetparms(area_->winId(), 0);
  if (result == 0) {
    refusal_.clear();
    return true;
  }
  const QString refusal =
      result == -3 ? QString("the live view cannot draw on a %1-bit display (TS_DDrawGetparms returned -3)")
                         .arg(area_->screen()->depth())
                   : QString("the live view cannot draw here (TS_DDrawGetparms returned %1)").arg(result);
  if (refusal != refusal_) {
    std::fprintf(stderr, "tesselsim monitor: %s\n", qPrintable(refusal));
    std::fflush(stderr);
  }
  refusal_ = refusal;
  return false;
}

}  // namespace tessel::monitor
