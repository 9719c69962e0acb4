// The library's way to the window system's display: the display module, loaded on first use.
#include "platform/display.h"
#include "platform/module_loader.h"

namespace tessel::platform {

DisplayOpener* systemDisplays() {
  static DisplayOpener* displays = static_cast<DisplayOpener*>(loadModule(kDisplayModuleName));
  return displays;
}

}  // namespace tessel::platform
