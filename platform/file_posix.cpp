// POSIX files behind the file seam.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file.h"

namespace tessel::platform {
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

 private:
  int fd_;
};

class PosixFileSystem final : public FileSystem {
 public:
  std::unique_ptr<File> create(const char* path) override {
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return wrap(fd);
  }
  std::unique_ptr<File> openRead(const char* path) override {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      struct stat info {};
      // A directory opens for reading on Linux but is no file.
      if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        setLastError(EISDIR);
        return nullptr;
      }
    }
    return wrap(fd);
  }

 private:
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
