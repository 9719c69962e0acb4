// Apart from the Qt sources: Xlib's macros clash with Qt's names.
#include "sim/monitor/display_check.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace tessel::monitor {

bool displayReachable() {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') return false;
  Display* display = XOpenDisplay(name);
  if (display == nullptr) return false;
  XCloseDisplay(display);
  return true;
}

}  // namespace tessel::monitor
