// The monitor looks at the registers without moving the board's fast clock (peek), and binds the
// live view again whenever the layout it reads or the window's place changes.
#include "sim/monitor/monitor_window.h"

#include <QPainter>
#include <QVBoxLayout>

#include "board/board_facts.h"
#include "lib/tessel.h"
#include "sim/board.h"

namespace tessel::monitor {
namespace {

// The picture area's client size: the live view leaves a 2-pixel border, so the board's 640
// pixels and 516 of its lines fill it.
constexpr int kPictureWidth = 644;
constexpr int kPictureHeight = 520;
// One refresh per video frame (two fields).
constexpr int kFrameMilliseconds = static_cast<int>(2000.0 / board::kFieldsPerSecond + 0.5);

}  // namespace

PictureArea::PictureArea(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_NativeWindow);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFixedSize(kPictureWidth, kPictureHeight);
}

void PictureArea::setBlank(bool blank, const QString& note) {
  if (blank == blank_ && note == note_) return;
  blank_ = blank;
  note_ = note;
  update();
}

void PictureArea::paintEvent(QPaintEvent*) {
  // While frame memory is shown, the live view draws here at the next refresh.
  if (!blank_) return;
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  painter.setPen(QColor(160, 160, 160));
  painter.drawText(rect(), Qt::AlignCenter, note_);
}

MonitorWindow::MonitorWindow(Board& board, uint32_t boardIndex) : board_(board), boardIndex_(boardIndex) {
  setWindowTitle(QString("tesselsim monitor - board %1").arg(boardIndex));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  status_ = new QLabel(this);
  status_->setContentsMargins(6, 3, 6, 3);
  picture_ = new PictureArea(this);
  layout->addWidget(status_);
  layout->addWidget(picture_);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(&timer_, &QTimer::timeout, this, [this] { refresh(); });
  timer_.start(kFrameMilliseconds);
}

void MonitorWindow::moveEvent(QMoveEvent*) { bound_ = false; }
void MonitorWindow::showEvent(QShowEvent*) { bound_ = false; }

void MonitorWindow::refresh() {
  const uint32_t registers = board_.peek(0, 2);
  const VideoOutput output = videoOutputOf(registers & 0xFF, (registers >> 8) & 0xFF);
  if (first_ || output.source != shown_.source || !output.sameLayout(shown_)) {
    status_->setText(QString::fromStdString(describeVideoOutput(boardIndex_, output)));
    bound_ = bound_ && output.sameLayout(shown_);
    first_ = false;
  }
  shown_ = output;

  // The simulated board has no video input yet: live input alone shows black.
  const QString note = output.source == VideoSource::None ? QString("display off")
                       : output.source == VideoSource::LiveInput
                           ? QString("no live input on the simulated board")
                           : QString();
  picture_->setBlank(!output.showsFrameMemory(), note);
  if (!output.showsFrameMemory()) return;
  if (!bound_) bound_ = TS_DDrawGetparms(picture_->winId(), 0) == 0;
  if (bound_) TS_DDrawShow();
}

}  // namespace tessel::monitor
