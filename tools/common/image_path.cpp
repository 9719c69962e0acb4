// Format choice by the path's ending.
#include "tools/common/image_path.h"

namespace tessel::tools {

bool namesBmp(std::string_view path) {
  size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string_view ending = path.substr(dot);
  constexpr std::string_view kBmp = ".bmp";
  if (ending.size() != kBmp.size()) return false;
  for (size_t i = 0; i < kBmp.size(); ++i) {
    char c = ending[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kBmp[i]) return false;
  }
  return true;
}

}  // namespace tessel::tools
