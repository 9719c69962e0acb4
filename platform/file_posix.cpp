// POSIX files behind the file seam.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <string>

#include "platform/file.h"

namespace tessel::platform {
static_assert(kErrorIsDirectory == EISDIR);

namespace {

thread_local uint32_t threadLastError = 0;

class PosixFile final : public File {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { ::close(fd_); }

  bool read(void* buffer, size_t size, size_t& done) override {
    done = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (done < size) {
      ssize_t got = ::read(fd_, bytes + done, size - done);
      if (got < 0) {
        if (errno == EINTR) continue;
        setLastError(static_cast<uint32_t>(errno));
        return false;
      }
      if (got == 0) {
        setLastError(kErrorHandleEof);
        return true;
      }
      done += static_cast<size_t>(got);
    }
    return true;
  }

  bool readOnce(void* buffer, size_t size, size_t& done) override {
    ssize_t got = 0;
    do got = ::read(fd_, buffer, size);
    while (got < 0 && errno == EINTR);
    done = got > 0 ? static_cast<size_t>(got) : 0;
    if (got < 0) {
      setLastError(static_cast<uint32_t>(errno));
      return false;
    }
    if (got == 0 && size > 0) setLastError(kErrorHandleEof);
    return true;
  }

  bool write(const void* buffer, size_t size, size_t& done) override {
    done = 0;
    auto* bytes = static_cast<const char*>(buffer);
    while (done < size) {
      ssize_t put = ::write(fd_, bytes + done, size - done);
      if (put < 0) {
        if (errno == EINTR) continue;
        setLastError(static_cast<uint32_t>(errno));
        return false;
      }
      done += static_cast<size_t>(put);
    }
    return true;
  }

  bool writeGather(const iovec* parts, int count, size_t& done) override {
    size_t total = 0;
    for (int i = 0; i < count; ++i) total += parts[i].iov_len;
    ssize_t put = ::writev(fd_, parts, count);
    if (put < 0 && errno != EINTR) {
      setLastError(static_cast<uint32_t>(errno));
      done = 0;
      return false;
    }
    if (put >= 0 && static_cast<size_t>(put) == total) {
      done = total;
      return true;
    }
    // Short or interrupted: finish part by part from where the system stopped.
    done = put > 0 ? static_cast<size_t>(put) : 0;
    size_t skipped = 0;
    for (int i = 0; i < count; ++i) {
      size_t len = parts[i].iov_len;
      if (skipped + len <= done) {
        skipped += len;
        continue;
      }
      size_t from = done > skipped ? done - skipped : 0;
      size_t more = 0;
      bool ok = write(static_cast<const char*>(parts[i].iov_base) + from, len - from, more);
      done += more;
      skipped += len;
      if (!ok) return false;
    }
    return true;
  }

  bool readScatter(const iovec* parts, int count, size_t& done) override {
    size_t total = 0;
    for (int i = 0; i < count; ++i) total += parts[i].iov_len;
    ssize_t got = ::readv(fd_, parts, count);
    if (got < 0 && errno != EINTR) {
      setLastError(static_cast<uint32_t>(errno));
      done = 0;
      return false;
    }
    done = got > 0 ? static_cast<size_t>(got) : 0;
    if (done == total) return true;
    // Short or interrupted: go on part by part, so that the end of the file is told apart.
    return File::readScatterFrom(parts, count, done);
  }

  bool seek(int64_t position, int64_t& landed) override {
    off_t at = ::lseek(fd_, static_cast<off_t>(position), SEEK_SET);
    if (at < 0) {
      setLastError(static_cast<uint32_t>(errno));
      return false;
    }
    landed = at;
    return true;
  }

  bool skip(int64_t distance, int64_t& landed) override {
    off_t at = ::lseek(fd_, static_cast<off_t>(distance), SEEK_CUR);
    if (at < 0) {
      setLastError(static_cast<uint32_t>(errno));
      return false;
    }
    landed = at;
    return true;
  }

  bool size(uint64_t& bytes) override {
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    bytes = static_cast<uint64_t>(info.st_size);
    return true;
  }

 private:
  int fd_;
};

// Writes to a temporary file beside the target; commit makes it durable and renames it over the
// target. A target that cannot be replaced by renaming (a device, a pipe, a file in a directory
// that takes no new file) is written where it is, and there is nothing left to commit.
class PosixReplacement final : public ReplacementFile {
 public:
  PosixReplacement(int fd, std::string temporary, std::string target)
      : file_(fd), fd_(fd), temporary_(std::move(temporary)), target_(std::move(target)) {}
  explicit PosixReplacement(int fd) : file_(fd), fd_(fd), committed_(true) {}
  ~PosixReplacement() override {
    if (!committed_) ::unlink(temporary_.c_str());
  }

  bool read(void* buffer, size_t size, size_t& done) override { return file_.read(buffer, size, done); }
  bool write(const void* buffer, size_t size, size_t& done) override {
    return file_.write(buffer, size, done);
  }
  bool writeGather(const iovec* parts, int count, size_t& done) override {
    return file_.writeGather(parts, count, done);
  }
  bool seek(int64_t position, int64_t& landed) override { return file_.seek(position, landed); }
  bool skip(int64_t distance, int64_t& landed) override { return file_.skip(distance, landed); }

  bool commit() override {
    if (committed_) return true;
    if (::fsync(fd_) != 0 || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
      setLastError(static_cast<uint32_t>(errno));
      return false;
    }
    committed_ = true;
    return true;
  }

 private:
  PosixFile file_;  // owns and closes the descriptor
  int fd_;
  std::string temporary_;
  std::string target_;
  bool committed_ = false;
};

// Where a save to `path` lands: symbolic links followed to the file they name, which need not
// exist yet. A relative link is taken from the directory of the link.
std::string followLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    char target[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof target) break;  // not a link
    std::string next(target, static_cast<size_t>(length));
    const size_t slash = path.rfind('/');
    if (next.front() != '/' && slash != std::string::npos) next = path.substr(0, slash + 1) + next;
    path = std::move(next);
  }
  return path;
}

// Opens a new file of a name not yet taken beside `path`: "<dir>/.<name>.<random>".
int createTemporaryBeside(const std::string& path, std::string& name) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  uint64_t seed = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(::getpid()) << 32);
  for (int attempt = 0; attempt < 100; ++attempt) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(seed));
    name = dir + "." + base + "." + suffix;
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

class PosixFileSystem final : public FileSystem {
 public:
  std::unique_ptr<ReplacementFile> createReplacement(const char* path) override {
    const std::string target = followLinks(path);
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) return inPlace(path);
    // A file the user may not write stays protected, as opening it for writing would keep it.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
      setLastError(static_cast<uint32_t>(errno));
      return nullptr;
    }
    std::string temporary;
    const int fd = createTemporaryBeside(target, temporary);
    if (fd < 0) {
      if (exists) return inPlace(path);
      setLastError(static_cast<uint32_t>(errno));
      return nullptr;
    }
    auto replacement = std::make_unique<PosixReplacement>(fd, std::move(temporary), target);
    // The replacement keeps the old file's permission bits; a new file has 0666 less the umask.
    if (exists && ::fchmod(fd, old.st_mode & 07777) != 0) {
      setLastError(static_cast<uint32_t>(errno));
      return nullptr;
    }
    return replacement;
  }
  std::unique_ptr<File> create(const char* path) override {
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return wrap(fd);
  }
  std::unique_ptr<File> openReadUnchecked(const char* path) override {
    return wrap(::open(path, O_RDONLY | O_CLOEXEC));
  }
  std::unique_ptr<File> openRead(const char* path) override {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      struct stat info {};
      // A directory opens for reading on Linux but is no file.
      if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        setLastError(kErrorIsDirectory);
        return nullptr;
      }
    }
    return wrap(fd);
  }

 private:
  static std::unique_ptr<ReplacementFile> inPlace(const char* path) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
      setLastError(static_cast<uint32_t>(errno));
      return nullptr;
    }
    return std::make_unique<PosixReplacement>(fd);
  }
  static std::unique_ptr<File> wrap(int fd) {
    if (fd < 0) {
      setLastError(static_cast<uint32_t>(errno));
      return nullptr;
    }
    return std::make_unique<PosixFile>(fd);
  }
};

}  // namespace

uint32_t lastError() { return threadLastError; }
void setLastError(uint32_t code) { threadLastError = code; }

std::unique_ptr<ReplacementFile> FileSystem::createReplacement(const char*) {
  setLastError(ENOTSUP);
  return nullptr;
}

bool File::writeGather(const iovec* parts, int count, size_t& done) {
  done = 0;
  for (int i = 0; i < count; ++i) {
    size_t put = 0;
    bool ok = write(parts[i].iov_base, parts[i].iov_len, put);
    done += put;
    if (!ok || put < parts[i].iov_len) return ok;
  }
  return true;
}

bool File::readScatter(const iovec* parts, int count, size_t& done) {
  done = 0;
  return readScatterFrom(parts, count, done);
}

bool File::readScatterFrom(const iovec* parts, int count, size_t& done) {
  size_t skipped = 0;
  for (int i = 0; i < count; ++i) {
    const size_t len = parts[i].iov_len;
    if (skipped + len <= done) {
      skipped += len;
      continue;
    }
    const size_t from = done - skipped;
    size_t more = 0;
    const bool ok = read(static_cast<char*>(parts[i].iov_base) + from, len - from, more);
    done += more;
    skipped += len;
    if (!ok || more < len - from) return ok;
  }
  return true;
}

FileSystem& systemFiles() {
  static PosixFileSystem files;
  return files;
}

}  // namespace tessel::platform
