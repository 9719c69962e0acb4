// What the control panel learns about its board before it opens: the board's revision, which
// picks the template, and the addresses it shows.
#pragma once

#include <cstdint>

#include "lib/core/library_state.h"
#include "lib/panel/panel_model.h"

namespace tessel::panel {

// Stores the board index of the panel about to open and reads the board's revision into the
// board-control state: on the NT path by the driver's configuration read (a failed request keeps
// the previous revision), else by the direct configuration read (a board not found reads 0xFF).
void preparePanel(LibraryState& library, int32_t boardIndex);

// The board's physical frame-memory base (none when it cannot be read) and the bound I/O base.
PanelIdentity panelIdentity(LibraryState& library, int32_t boardIndex);

}  // namespace tessel::panel
