// The control panel as a Qt dialog: the controls of the model's template placed by their dialog
// units, every user action sent to the model as an event, every control shown as the model says.
#pragma once

#include <QDialog>
#include <map>

#include "lib/panel/panel_model.h"

namespace tessel::panel {

class PanelDialog final : public QDialog {
 public:
  PanelDialog(PanelModel& model, QWidget* owner);

  // Shows control `controlId` as the model holds it, painting it at once (the one-shot button is
  // shown pressed while a capture runs inside an event).
  void showState(int controlId);
  void showAll();

 protected:
  // Escape, and the close box: both go to the model, which decides when the dialog ends.
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void build();
  void send(const PanelEvent& event);

  PanelModel& model_;
  std::map<int, QWidget*> controls_;
};

}  // namespace tessel::panel
