// Control panel dialog.
#include "lib/panel/qt/panel_dialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "lib/panel/qt/up_down.h"
#include "platform/qt/dialog_font.h"

namespace tessel::panel {
namespace {

QString text(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace

PanelDialog::PanelDialog(PanelModel& model, QWidget* owner) : QDialog(owner), model_(model) {
  setModal(true);
  setFont(dialogs::dialogFont());
  build();
}

void PanelDialog::build() {
  const DialogTemplate& dialog = model_.dialogTemplate();
  setWindowTitle(text(dialog.caption));
  setFixedSize(dialogs::dialogUnits(font(), dialog.width, dialog.height));
  for (const ControlSpec& layout : dialog.controls) {
    QWidget* widget = nullptr;
    QAbstractButton* button = nullptr;
    switch (layout.kind) {
      case ControlKind::Group:
        widget = new QGroupBox(text(layout.caption), this);
        break;
      case ControlKind::Radio: {
        // The model keeps each group's one choice; the toolkit's own exclusivity would fight it.
        auto* radio = new QRadioButton(text(layout.caption), this);
        radio->setAutoExclusive(false);
        widget = button = radio;
        break;
      }
      case ControlKind::Check:
        widget = button = new QCheckBox(text(layout.caption), this);
        break;
      case ControlKind::PushCheck:
      case ControlKind::PushRadio:
      case ControlKind::Push:
      case ControlKind::DefaultPush: {
        auto* push = new QPushButton(text(layout.caption), this);
        push->setCheckable(layout.kind == ControlKind::PushCheck || layout.kind == ControlKind::PushRadio);
        push->setAutoDefault(false);
        push->setDefault(layout.kind == ControlKind::DefaultPush);
        widget = button = push;
        break;
      }
      case ControlKind::Label:
      case ControlKind::Value: {
        auto* label = new QLabel(text(layout.caption), this);
        if (layout.kind == ControlKind::Value) {
          label->setAlignment(Qt::AlignCenter);
          label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        }
        widget = label;
        break;
      }
      case ControlKind::UpDown: {
        auto* upDown = new UpDown(this);
        int controlId = layout.id;
        upDown->onStep([this, controlId](int position) { send(PanelEvent::position(controlId, position)); });
        widget = upDown;
        break;
      }
    }
    widget->setGeometry(
        dialogs::dialogRect(font(), layout.rect.x, layout.rect.y, layout.rect.width, layout.rect.height));
    if (button != nullptr) {
      int controlId = layout.id;
      connect(button, &QAbstractButton::clicked, this,
              [this, controlId] { send(PanelEvent::click(controlId)); });
    }
    if (layout.id != -1) controls_[layout.id] = widget;
  }
}

void PanelDialog::send(const PanelEvent& event) {
  model_.handle(event);
  // The toolkit may have toggled a button itself; every changed control takes the model's state.
  for (int controlId : model_.takeChanged()) showState(controlId);
  if (event.kind == PanelEvent::Kind::Click || event.kind == PanelEvent::Kind::Check) showState(event.id);
  setWindowTitle(text(model_.title()));
  if (model_.finished()) done(model_.result());
}

void PanelDialog::showState(int controlId) {
  auto found = controls_.find(controlId);
  const ControlState* state = model_.state(controlId);
  if (found == controls_.end() || state == nullptr) return;
  QWidget* widget = found->second;
  widget->setEnabled(state->enabled);
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    if (button->isCheckable()) button->setChecked(state->checked);
    button->setDown(state->pressed);
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(text(state->text));
  } else if (auto* upDown = dynamic_cast<UpDown*>(widget)) {
    upDown->setState(state->minimum, state->maximum, state->position);
  }
  if (widget->isVisible()) widget->repaint();
}

void PanelDialog::showAll() {
  setWindowTitle(text(model_.title()));
  for (const auto& [controlId, widget] : controls_) showState(controlId);
  model_.takeChanged();
}

void PanelDialog::reject() { send(PanelEvent::escape()); }

void PanelDialog::closeEvent(QCloseEvent* event) {
  // The dialog ends only through the model (done() inside send), never by the close itself.
  event->ignore();
  send(PanelEvent::close());
}

}  // namespace tessel::panel
