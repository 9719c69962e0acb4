// The control panel's toolkit module: its one export gives the library the panel's view.
#include <QApplication>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/panel/panel_view.h"
#include "lib/panel/qt/panel_dialog.h"
#include "platform/display_probe.h"
#include "platform/module_loader.h"
#include "platform/qt/toolkit_messages.h"
#include "platform/qt/unattended.h"

namespace tessel::panel {
namespace {

// The process's one application object: the program's own when it made one, else one this module
// makes on the first panel and keeps for the life of the process (the toolkit cannot be started
// twice in one process).
bool haveApplication(std::string& why) {
  if (QCoreApplication* existing = QCoreApplication::instance()) {
    if (qobject_cast<QApplication*>(existing) != nullptr) return true;
    why = "the program runs a toolkit application without widgets";
    return false;
  }
  const platform::DisplayProbe probe;
  if (probe.problem()) {
    why = *probe.problem();
    return false;
  }
  static int argc = 1;
  static char name[] = "tessel";
  static char* argv[] = {name, nullptr};
  // The program's standard error is its own: the toolkit this module starts adds no warnings there.
  dialogs::dropToolkitWarnings();
  new QApplication(argc, argv);
  return true;
}

class QtPanelView final : public PanelView {
 public:
  int run(PanelModel& model, uintptr_t parentWindow, std::string& why) override {
    if (!haveApplication(why)) return 0;
    // A window of this process is the dialog's parent widget; another process's window (or one the
    // toolkit does not know) owns it as a transient parent.
    QWidget* owner = parentWindow != 0 ? QWidget::find(static_cast<WId>(parentWindow)) : nullptr;
    PanelDialog dialog(model, owner);
    model.setObserver([&dialog](int controlId) { dialog.showState(controlId); });
    model.open();
    dialog.showAll();
    if (owner == nullptr && parentWindow != 0) {
      dialog.winId();
      if (QWindow* foreign = QWindow::fromWinId(static_cast<WId>(parentWindow)))
        dialog.windowHandle()->setTransientParent(foreign);
    }
    // Unattended, the panel is shown and then closed with its close box, as a person would.
    if (dialogs::autoDismiss()) QTimer::singleShot(0, &dialog, [&dialog] { dialog.close(); });
    dialog.exec();
    model.setObserver({});
    return 1;
  }
};

}  // namespace
}  // namespace tessel::panel

extern "C" __attribute__((visibility("default"))) void* tessel_module_entry(uint32_t abi) {
  if (abi != tessel::platform::kModuleAbi) return nullptr;
  static tessel::panel::QtPanelView view;
  return &view;
}
