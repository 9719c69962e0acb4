// Opening a path for reading as a file.
#include "tools/common/readable_file.h"

#include <sys/stat.h>

#include <cerrno>

namespace tessel::tools {

std::FILE* openFileForReading(const char* path, const char* mode) {
  std::FILE* file = std::fopen(path, mode);
  if (file == nullptr) return nullptr;
  struct stat status {};
  if (fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode)) {
    std::fclose(file);
    errno = EISDIR;
    return nullptr;
  }
  return file;
}

PathKind examinePath(const char* path) {
  struct stat status {};
  if (stat(path, &status) == 0) return S_ISREG(status.st_mode) ? PathKind::RegularFile : PathKind::Other;
  // A link to nothing: saving through it makes its target, which is a regular file.
  if (lstat(path, &status) == 0) return PathKind::RegularFile;
  return PathKind::Missing;
}

}  // namespace tessel::tools
