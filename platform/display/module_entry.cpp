// The display module's one export: the opener of X11 displays.
#include "platform/display/x11_display.h"
#include "platform/module_loader.h"

extern "C" __attribute__((visibility("default"))) void* tessel_module_entry(uint32_t abi) {
  if (abi != tessel::platform::kModuleAbi) return nullptr;
  static tessel::platform::X11Displays displays;
  return static_cast<tessel::platform::DisplayOpener*>(&displays);
}
