// The main window's widgets and what they do.
#include "apps/circle/main_form.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "apps/circle/about_form.h"
#include "apps/circle/curve_demo.h"
#include "apps/circle/texts.h"

namespace circle {
namespace {

constexpr const char* kBarNames[] = {"hsbAmp", "hsbFrq", "hsbPha", "hsbOfs"};
constexpr const char* kLabelNames[] = {"lblAmp", "lblFrq", "lblPha", "lblOfs"};
constexpr int kBarWidth = 160;
constexpr int kLabelWidth = 48;

QString qText(const char* utf8) { return QString::fromUtf8(utf8); }

QPushButton* makeButton(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(qText(caption), parent);
  button->setObjectName(name);
  button->setAutoDefault(true);  // Return presses the button that has the focus
  return button;
}

}  // namespace

MainForm::MainForm(BoardRoutines& board)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                               Qt::MSWindowsFixedSizeDialogHint),
      board_(board) {
  setObjectName("frmMain");
  setWindowTitle(qText(text::kCaption));
  buildMenus();

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  auto* frames = new QHBoxLayout;
  frames->addWidget(makeFrame(Axis::X));
  frames->addWidget(makeFrame(Axis::Y));
  layout->addLayout(frames);

  auto* start = makeButton(central, "cmdStart", text::kStart);
  auto* clear = makeButton(central, "cmdClear", text::kClear);
  auto* normal = makeButton(central, "cmdNormal", text::kNormal);
  auto* exit = makeButton(central, "cmdExit", text::kExit);
  connect(start, &QPushButton::clicked, this, [this] { drawCurve(board_, controls_.parameters()); });
  connect(clear, &QPushButton::clicked, this, [this] { clearFrame(board_); });
  connect(normal, &QPushButton::clicked, this, [this] { restoreStandard(); });
  connect(exit, &QPushButton::clicked, this, &QWidget::close);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {start, clear, normal, exit}) buttons->addWidget(button);
  layout->addLayout(buttons);

  setCentralWidget(central);
  this->layout()->setSizeConstraint(QLayout::SetFixedSize);
  start->setFocus();
}

QGroupBox* MainForm::makeFrame(Axis axis) {
  auto* frame = new QGroupBox(qText(axis == Axis::X ? text::kFrameX : text::kFrameY));
  auto* grid = new QGridLayout(frame);
  const auto a = static_cast<size_t>(axis);
  for (Knob knob : kKnobs) {
    const auto k = static_cast<size_t>(knob);
    const ScrollRange range = scrollRange(knob);
    auto* bar = new QScrollBar(Qt::Horizontal, frame);
    bar->setObjectName(QString("%1_%2").arg(kBarNames[k]).arg(a));
    bar->setRange(range.minimum, range.maximum);
    bar->setSingleStep(1);
    bar->setPageStep(range.largeStep);
    bar->setFixedWidth(kBarWidth);
    bar->setFocusPolicy(Qt::StrongFocus);
    // Qt's scroll bars invert their keys (so that Up lowers a vertical bar); a horizontal bar of
    // the demo grows with Right, as the scroll bars of form-based programs do.
    bar->setInvertedControls(false);

    auto* label = new QLabel(frame);
    label->setObjectName(QString("%1_%2").arg(kLabelNames[k]).arg(a));
    label->setFixedWidth(kLabelWidth);
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setLineWidth(1);
    label->setAutoFillBackground(true);
    QPalette white = label->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(white);
    label->setAlignment((knob == Knob::Phase ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);

    const int r = static_cast<int>(k);
    grid->addWidget(new QLabel(qText(text::kRowCaptions[k]), frame), r, 0);
    grid->addWidget(bar, r, 1);
    grid->addWidget(label, r, 2);
    row(axis, knob) = {bar, label};
    connect(bar, &QScrollBar::valueChanged, this, [this, axis, knob](int position) {
      controls_.setPosition(axis, knob, position);
      showRow(axis, knob);
    });
    showRow(axis, knob);
  }
  return frame;
}

void MainForm::buildMenus() {
  QMenu* file = menuBar()->addMenu(qText(text::kFileMenu));
  QAction* exit = file->addAction(qText(text::kExitItem));
  exit->setObjectName("mnuExit");
  connect(exit, &QAction::triggered, this, &QWidget::close);
  QMenu* help = menuBar()->addMenu(qText(text::kHelpMenu));
  QAction* about = help->addAction(qText(text::kAboutItem));
  about->setObjectName("mnuAbout");
  connect(about, &QAction::triggered, this, &MainForm::showAbout);
}

void MainForm::showRow(Axis axis, Knob knob) {
  Row& r = row(axis, knob);
  {
    const QSignalBlocker quiet(r.bar);
    r.bar->setValue(controls_.position(axis, knob));
  }
  r.label->setText(QString::fromStdString(controls_.label(axis, knob)));
}

void MainForm::restoreStandard() {
  controls_.restoreStandard();
  for (Axis axis : {Axis::X, Axis::Y})
    for (Knob knob : kKnobs) showRow(axis, knob);
}

void MainForm::showAbout() {
  AboutForm about(this);
  about.exec();
}

}  // namespace circle
