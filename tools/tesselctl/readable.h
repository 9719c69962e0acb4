// Whether a settings file can be read: a regular file (a pipe is never opened, so that it cannot
// hold the tool) that opens for reading.
#pragma once

#include <cstdio>

#include "tools/common/readable_file.h"

namespace tessel::tools::ctl {

inline bool readable(const char* path) {
  if (examinePath(path) != PathKind::RegularFile) return false;
  std::FILE* file = openFileForReading(path, "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

}  // namespace tessel::tools::ctl
