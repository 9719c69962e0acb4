// File seam: the few file operations the library needs, and the system's last-error code.
#pragma once

#include <sys/uio.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace tessel::platform {

// Last-error code of the calling thread, set by the operations below.
inline constexpr uint32_t kErrorHandleEof = 38;    // a read came up short at the end of the file
inline constexpr uint32_t kErrorIsDirectory = 21;  // a read of a directory (EISDIR)
uint32_t lastError();
void setLastError(uint32_t code);

class File {
 public:
  virtual ~File() = default;
  // Each returns false on an error of the system; `done` counts the bytes moved either way.
  // A read that stops at the end of the file returns true with fewer bytes and sets the last
  // error to kErrorHandleEof.
  virtual bool read(void* buffer, size_t size, size_t& done) = 0;
  // Like read, but in one request of the system: as many of the `size` bytes as it gives at once,
  // which may be fewer than the file holds (a caller that needs more reads on). A request that
  // reaches the end of the file sets kErrorHandleEof only when it gives no byte.
  virtual bool readOnce(void* buffer, size_t size, size_t& done) { return read(buffer, size, done); }
  virtual bool write(const void* buffer, size_t size, size_t& done) = 0;
  // Writes several buffers in order, as one request where the system allows.
  virtual bool writeGather(const iovec* parts, int count, size_t& done);
  // Reads into several buffers in order, as one request where the system allows; like read, a
  // read that stops at the end of the file returns true with fewer bytes and sets kErrorHandleEof.
  virtual bool readScatter(const iovec* parts, int count, size_t& done);
  // Moves to an absolute position; false when the system refuses.
  virtual bool seek(int64_t position, int64_t& landed) = 0;
  // Moves relative to the current position.
  virtual bool skip(int64_t distance, int64_t& landed) = 0;
  // The file's length in bytes, where the system knows it ahead of reading: true for a regular
  // file; false (length unknown) for a pipe, a device or a file that cannot tell.
  virtual bool size(uint64_t& /*bytes*/) { return false; }

 protected:
  // Reads the parts from byte `done` of them on, one part at a time, adding to `done`.
  bool readScatterFrom(const iovec* parts, int count, size_t& done);
};

// A new file that takes the place of another only once it is complete.
class ReplacementFile : public File {
 public:
  // Makes the bytes written so far the contents of the replaced path, in one step; false (with
  // the last error) when that fails, and the old file then stays as it was.
  virtual bool commit() = 0;
  // Like commit, but only where no file of that name exists by then: false with EEXIST when one
  // does (it stays as it was, and this file vanishes when dropped). A device or a pipe, written in
  // place, has nothing to commit.
  virtual bool commitNew() {
    setLastError(EOPNOTSUPP);  // a replacement that cannot tell
    return false;
  }
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // A file that will replace `path` when committed: its bytes go to a file without a name in the
  // same directory (a hidden temporary file where the file system has none), which commit makes
  // durable and puts in place of `path` in one step, so that a crash, a kill or a full disk never
  // leaves half a file there (a kill in the instant between naming the whole file and renaming it
  // over an old one leaves it beside, hidden). Dropped uncommitted, it vanishes and `path` stays as
  // it was. The new file keeps the old one's permission bits; a symbolic link keeps pointing where
  // it did and its target is replaced, but a link that the system protects from this user (another
  // user's link in a sticky directory writable by all, not made by the directory's owner) is not
  // followed, and the result is null with EACCES. A
  // target that exists but is no regular file (a device such as /dev/stdout, a pipe) is written in
  // place and commit has nothing to do; a pipe that nobody reads is refused at once. Null (with the
  // last error) when it cannot be made: also for an existing file the user may not write, and for
  // a file whose directory takes no new file, which could only be written in place. File systems
  // that cannot replace files give null.
  virtual std::unique_ptr<ReplacementFile> createReplacement(const char* path);
  // Creates or empties a file for writing; null on failure.
  virtual std::unique_ptr<File> create(const char* path) = 0;
  // Opens an existing regular file for reading; null on failure. Anything else at `path` (a
  // directory: last error kErrorIsDirectory; a pipe or a device) is refused without waiting for it.
  virtual std::unique_ptr<File> openRead(const char* path) = 0;
  // Opens whatever opens for reading, as a plain open does (a pipe waits for its writer); a
  // directory is told apart only by its first read, which fails with the last error
  // kErrorIsDirectory and moves no byte: requests of the system fewer, for callers that read at
  // once and take that failure for a failed open.
  virtual std::unique_ptr<File> openReadUnchecked(const char* path) { return openRead(path); }
};

FileSystem& systemFiles();

}  // namespace tessel::platform
