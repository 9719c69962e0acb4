// The control panel's window. The library holds the panel's logic (PanelModel); the window is
// drawn by a toolkit module beside the library, loaded on the first cpanel, so that programs that
// never open the panel never load the toolkit.
#pragma once

#include <cstdint>
#include <string>

#include "lib/panel/panel_model.h"

namespace tessel::panel {

class PanelView {
 public:
  virtual ~PanelView() = default;
  // Creates the dialog owned by `parentWindow` (an X11 window id; 0 for none), runs the model's
  // opening steps, shows the dialog and runs it modally until the model has finished. 1 when the
  // dialog was shown, 0 when it could not be created (no display, say), with the reason in `why`;
  // nothing has then been written to the board.
  virtual int run(PanelModel& model, uintptr_t parentWindow, std::string& why) = 0;
};

inline constexpr const char* kPanelViewModuleName = "libtessel_panel_view.so";

}  // namespace tessel::panel
