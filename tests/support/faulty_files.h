// A file system that forwards to the real one and injects faults: a disk that fills up after a
// number of bytes (or a process killed at that point), a device that fails to read from a position of the
// file on, files that cannot be made or opened, files that do not tell their size (as a pipe).
#pragma once

#include <cstdint>

#include "platform/file.h"

namespace tessel::test {

class FaultyFiles final : public platform::FileSystem {
 public:
  int64_t writeBudget = -1;  // bytes the disk still takes; -1: no limit
  int64_t readFailsAt = -1;  // file position from which reads fail; -1: never
  bool refuseCreate = false;
  bool refuseOpen = false;
  bool sizeUnknown = false;  // files answer size() with false
  int scatteredReads = 0;    // readScatter calls of the files opened, counted
  // Where the disk would be full, the process is killed instead (SIGKILL): a save that dies
  // half-way. For a forked child only.
  bool killWhenFull = false;

  std::unique_ptr<platform::ReplacementFile> createReplacement(const char* path) override;
  std::unique_ptr<platform::File> create(const char* path) override;
  std::unique_ptr<platform::File> openRead(const char* path) override;
  std::unique_ptr<platform::File> openReadUnchecked(const char* path) override;
};

}  // namespace tessel::test
