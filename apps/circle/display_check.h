// Whether the window system Qt is about to use can be reached, asked before Qt is started, so
// that a missing display is reported rather than ending in Qt's abort.
#pragma once

namespace circle {

// True when Qt's platform is one that needs no display (offscreen, minimal, ...), or an X display
// can be opened, or a Wayland display is named for a Wayland platform.
bool displayAvailable();

}  // namespace circle
