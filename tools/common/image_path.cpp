// Format choice by the path's ending.
#include "tools/common/image_path.h"

#include "platform/ascii.h"

namespace tessel::tools {

bool namesBmp(std::string_view path) {
  size_t dot = path.rfind('.');
  return dot != std::string_view::npos && platform::sameIgnoringAsciiCase(path.substr(dot), ".bmp");
}

}  // namespace tessel::tools
