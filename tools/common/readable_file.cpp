// Opening a path for reading as a file.
#include "tools/common/readable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tessel::tools {

int openFileForReading(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return -1;
  }
  return fd;
}

PathKind examinePath(const char* path) {
  struct stat status {};
  if (stat(path, &status) == 0) return S_ISREG(status.st_mode) ? PathKind::RegularFile : PathKind::Other;
  // A link to nothing: saving through it makes its target, which is a regular file.
  if (lstat(path, &status) == 0) return PathKind::RegularFile;
  return PathKind::Missing;
}

}  // namespace tessel::tools
