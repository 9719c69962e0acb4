// How the image tools tell the file format from the path.
#pragma once

#include <string_view>

namespace tessel::tools {

// True when the text from the path's last "." to its end is ".bmp", ASCII letters in any case.
// Any other ending, or no "." at all, means the raw frame format.
bool namesBmp(std::string_view path);

}  // namespace tessel::tools
