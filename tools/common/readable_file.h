// Opening a path for reading as a file, as the tools ask "is there a file?" and open scripts.
#pragma once

#include <cstdio>

namespace tessel::tools {

// fopen(path, mode) for a path that names a file. A directory is no file: the C library opens it,
// but its first read fails, so a script would end at once as if it were empty and an existing
// directory would be taken for a file to overwrite. Returns nullptr for a directory.
std::FILE* openFileForReading(const char* path, const char* mode);

}  // namespace tessel::tools
