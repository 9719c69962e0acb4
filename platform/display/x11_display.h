// The display on X11: the screen of $DISPLAY, pictures put into a window's client area through
// MIT-SHM (plain XPutImage where the server lacks it), the live palette as an X11 colormap.
#pragma once

#include "platform/display.h"

namespace tessel::platform {

class X11Displays final : public DisplayOpener {
 public:
  // -1 when $DISPLAY is unset or cannot be reached.
  std::unique_ptr<Display> open(int32_t* code) override;
};

}  // namespace tessel::platform
