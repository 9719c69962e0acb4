// Whether the windowed programs can reach a display, asked before the toolkit starts: without
// one the toolkit would end the process itself, with no word a user could act on.
#pragma once

#include <optional>
#include <string>

namespace tessel::platform {

// Null when a display can be used; otherwise why not, as one short English sentence. Platforms
// other than X11 that the toolkit is told to use (QT_QPA_PLATFORM=offscreen, wayland, ...) are
// left to the toolkit and count as usable.
std::optional<std::string> displayProblem();

}  // namespace tessel::platform
