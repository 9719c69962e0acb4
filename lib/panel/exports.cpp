// The control panel's export.
#include <cstdio>

#include "lib/panel/panel_board.h"
#include "lib/panel/panel_view.h"
#include "lib/tessel.h"
#include "platform/module_loader.h"

using namespace tessel;
using namespace tessel::panel;

extern "C" {

TESSEL_API int32_t cpanel(uintptr_t parentWindow, int32_t boardIndex) {
  try {
    std::string why;
    auto* view = static_cast<PanelView*>(platform::loadModule(kPanelViewModuleName, &why));
    if (view == nullptr) {
      std::fprintf(stderr, "cpanel: the control panel cannot be shown: %s\n", why.c_str());
      return 0;
    }
    LibraryState& library = libraryState();
    preparePanel(library, boardIndex);
    LibraryRegisterPort port(library);
    PanelModel model(library, port, panelIdentity(library, boardIndex));
    int shown = view->run(model, parentWindow, why);
    if (!shown) std::fprintf(stderr, "cpanel: the control panel cannot be shown: %s\n", why.c_str());
    return shown;
  } catch (...) {
    // The dialog is gone with the exception: it counts as one that could not be created.
    return 0;
  }
}

}  // extern "C"
