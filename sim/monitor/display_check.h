// Whether $DISPLAY names an X server that answers. Qt ends the program when it cannot reach the
// display; asking first gives the user a message and a status instead.
#pragma once

namespace tessel::monitor {

bool displayReachable();

}  // namespace tessel::monitor
