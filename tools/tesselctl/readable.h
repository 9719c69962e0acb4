// Whether a file can be read, asked as the console tools ask it.
#pragma once

#include <cstdio>

#include "tools/common/readable_file.h"

namespace tessel::tools::ctl {

inline bool readable(const char* path) {
  std::FILE* file = openFileForReading(path, "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

}  // namespace tessel::tools::ctl
