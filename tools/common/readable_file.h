// Opening a path for reading as a file, as the tools open scripts, and asking what a path names
// without opening it.
#pragma once

namespace tessel::tools {

// A descriptor open for reading on a path that names a file, or -1 (errno tells why). A directory
// is no file: the system opens it, but its first read fails, so a script would end at once as if
// it were empty and an existing directory would be taken for a file to overwrite. It gives -1 with
// EISDIR.
int openFileForReading(const char* path);

// What a path names, found without opening it, so that a pipe with no writer cannot make the
// question hang. Anything there counts, also a file the user may not read (it would still be
// overwritten) and a symbolic link whose target is missing.
enum class PathKind {
  Missing,
  RegularFile,  // or a link to one
  Other,        // a directory, a device, a pipe, a socket
};
PathKind examinePath(const char* path);

}  // namespace tessel::tools
