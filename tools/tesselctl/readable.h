// Whether a settings file can be read: a regular file (a pipe is never opened, so that it cannot
// hold the tool) that opens for reading.
#pragma once

#include <unistd.h>

#include "tools/common/readable_file.h"

namespace tessel::tools::ctl {

inline bool readable(const char* path) {
  if (examinePath(path) != PathKind::RegularFile) return false;
  const int fd = openFileForReading(path);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace tessel::tools::ctl
