// The PNG module: libpng, which only the writing of PNG files needs, lies in a module beside the
// library that tesselctl loads when it writes its first PNG, so that no program pays for loading
// libpng at start (about a quarter of a millisecond, a third of a bare program's start).
#pragma once

#include <optional>
#include <string>

#include "tools/common/frame_image.h"

namespace tessel::tools {

inline constexpr const char* kPngModuleName = "libtessel_png.so";

// What the module's entry returns.
struct PngEncoder {
  std::optional<std::string> (*encode)(const GreyFrame& frame, std::string& why);
};

// The PNG file of the frame, built in the module (see pngBytes).
std::optional<std::string> encodePng(const GreyFrame& frame, std::string& why);

}  // namespace tessel::tools
