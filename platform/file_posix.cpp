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

// The directory part of `path` with its slash ("dir/"), empty for a name in the working directory.
std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A name of `path`'s directory not taken yet, hidden: "<dir>/.<name>.<random>". Random without a
// request of the system: the clock is read in user space, and a name that is taken is drawn again.
std::string hiddenNameBeside(const std::string& path, uint64_t& seed) {
  if (seed == 0) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    seed = (static_cast<uint64_t>(now.tv_sec) << 30) ^ static_cast<uint64_t>(now.tv_nsec) ^
           reinterpret_cast<uintptr_t>(&now);
  }
  seed = seed * 6364136223846793005u + 1442695040888963407u;
  char suffix[17];
  std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(seed));
  const std::string directory = directoryOf(path);
  return directory + "." + path.substr(directory.size()) + "." + suffix;
}

// Gives the unnamed file open on `fd` the name `name`, which must be free. The file's name in /proc
// is followed to it; where /proc is missing, the system may still link the descriptor itself.
bool linkUnnamed(int fd, const std::string& name) {
  char self[32];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  if (::linkat(AT_FDCWD, self, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != ENOENT) return false;
  return ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
}

// The new contents of a file, written where no one sees them until commit puts them in place whole:
// in an unnamed file of the target's directory, or, where the file system has none, in a hidden
// file beside the target. A target that cannot be replaced by renaming (a device, a pipe) is
// written where it is, and there is nothing left to commit.
class PosixReplacement final : public ReplacementFile {
 public:
  enum class Kind {
    InPlace,  // a device or a pipe
    Unnamed,  // a file without a name in the target's directory
    Hidden,   // the hidden file `temporary`
  };
  PosixReplacement(int fd, Kind kind, std::string target = {}, bool replacesFile = false,
                   std::string temporary = {})
      : file_(fd),
        fd_(fd),
        kind_(kind),
        target_(std::move(target)),
        temporary_(std::move(temporary)),
        replacesFile_(replacesFile),
        committed_(kind == Kind::InPlace) {}
  ~PosixReplacement() override {
    if (!committed_ && kind_ == Kind::Hidden) ::unlink(temporary_.c_str());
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

  bool commit() override { return finish(false); }
  bool commitNew() override { return finish(true); }

 private:
  bool finish(bool onlyNew) {
    if (committed_) return true;
    if (::fsync(fd_) != 0 || !(onlyNew ? putInPlaceNew() : putInPlace())) {
      setLastError(static_cast<uint32_t>(errno));
      return false;
    }
    committed_ = true;
    return true;
  }

  // The complete file takes the target's name only where no file has it: linking refuses a name
  // that is taken.
  bool putInPlaceNew() {
    if (kind_ == Kind::Unnamed) return linkUnnamed(fd_, target_);
    if (::link(temporary_.c_str(), target_.c_str()) != 0) return false;
    ::unlink(temporary_.c_str());
    return true;
  }
  // The complete file takes the target's name. An unnamed file where none was is linked there at
  // once; over an old file it needs a name of its own first, and rename then replaces the old file
  // in one step. Between those two requests a killed process leaves that hidden name behind: no
  // request of the system links a file over another.
  bool putInPlace() {
    if (kind_ == Kind::Hidden) return ::rename(temporary_.c_str(), target_.c_str()) == 0;
    if (!replacesFile_) {
      if (linkUnnamed(fd_, target_)) return true;
      if (errno != EEXIST) return false;  // else a file came meanwhile: replace it as any other
    }
    uint64_t seed = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string hidden = hiddenNameBeside(target_, seed);
      if (!linkUnnamed(fd_, hidden)) {
        if (errno == EEXIST) continue;
        return false;
      }
      if (::rename(hidden.c_str(), target_.c_str()) == 0) return true;
      const int error = errno;
      ::unlink(hidden.c_str());
      errno = error;
      return false;
    }
    errno = EEXIST;
    return false;
  }

  PosixFile file_;  // owns and closes the descriptor
  int fd_;
  Kind kind_;
  std::string target_;
  std::string temporary_;
  bool replacesFile_;
  bool committed_;
};

// Whether the system would follow the symbolic link `link`, of owner `owner`, for this user where
// it protects links: not a link of another user in a directory that is sticky and writable by all,
// unless the directory's owner made it. A save follows the links of its path itself, to name the
// file it replaces, so it keeps to that rule itself, whether the system enforces it or not.
bool mayFollowLink(const std::string& link, uid_t owner) {
  if (owner == ::geteuid()) return true;
  const std::string directory = directoryOf(link);
  struct stat parent {};
  if (::stat(directory.empty() ? "." : directory.c_str(), &parent) != 0) return false;
  constexpr mode_t kStickyOpen = S_ISVTX | S_IWOTH;
  return (parent.st_mode & kStickyOpen) != kStickyOpen || parent.st_uid == owner;
}

// Where a save to `path` lands: symbolic links followed to the name they lead to, which need not
// exist yet (`info` then says nothing and `exists` is false). A relative link is taken from the
// directory of the link. False with errno: EACCES for a link the system's rule forbids following.
bool followLinks(std::string& path, struct stat& info, bool& exists) {
  for (int hops = 0; hops <= 40; ++hops) {
    if (::lstat(path.c_str(), &info) != 0) {
      exists = false;
      return errno == ENOENT;
    }
    exists = true;
    if (!S_ISLNK(info.st_mode)) return true;
    if (!mayFollowLink(path, info.st_uid)) {
      errno = EACCES;
      return false;
    }
    char target[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof target) {
      if (length >= 0) errno = ENAMETOOLONG;
      return false;
    }
    std::string next(target, static_cast<size_t>(length));
    if (next.front() != '/') next = directoryOf(path) + next;
    path = std::move(next);
  }
  errno = ELOOP;
  return false;
}

// Opens a new file of a name not yet taken beside `path`.
int createHiddenBeside(const std::string& path, std::string& name) {
  uint64_t seed = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = hiddenNameBeside(path, seed);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

class PosixFileSystem final : public FileSystem {
 public:
  std::unique_ptr<ReplacementFile> createReplacement(const char* path) override {
    std::string target = path;
    struct stat old {};
    bool exists = false;
    if (!followLinks(target, old, exists)) return failed<ReplacementFile>();
    if (exists && !S_ISREG(old.st_mode)) return inPlace(target);
    // A file the user may not write stays protected, as opening it for writing would keep it.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
      return failed<ReplacementFile>();
    // A directory that takes no new file refuses the save: writing the old file in place could
    // leave it half written.
    const std::string directory = directoryOf(target);
    PosixReplacement::Kind kind = PosixReplacement::Kind::Unnamed;
    std::string temporary;
    int fd = ::open(directory.empty() ? "." : directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
      // A file system, or a system, without unnamed files (an old one opens the directory itself).
      kind = PosixReplacement::Kind::Hidden;
      fd = createHiddenBeside(target, temporary);
    }
    if (fd < 0) return failed<ReplacementFile>();
    auto replacement =
        std::make_unique<PosixReplacement>(fd, kind, std::move(target), exists, std::move(temporary));
    // The replacement keeps the old file's permission bits; a new file has 0666 less the umask.
    if (exists && ::fchmod(fd, old.st_mode & 07777) != 0) return failed<ReplacementFile>();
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
    // Opened without waiting, so that a pipe without a writer cannot hold the program; only a
    // regular file is read (a directory opens on Linux but is no file; a device or a pipe would
    // give bytes of no file, or none for ever). The file then reads as usual.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return failed<File>();
    auto file = std::make_unique<PosixFile>(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) return failed<File>();
    if (!S_ISREG(info.st_mode)) {
      setLastError(S_ISDIR(info.st_mode) ? kErrorIsDirectory : static_cast<uint32_t>(EINVAL));
      return nullptr;
    }
    if (::fcntl(fd, F_SETFL, 0) != 0) return failed<File>();
    return file;
  }

 private:
  // Null with the system's error as the last error.
  template <typename T>
  static std::unique_ptr<T> failed() {
    setLastError(static_cast<uint32_t>(errno));
    return nullptr;
  }
  // A device or a pipe, written where it is. A pipe that nobody reads refuses at once instead of
  // holding the program until a reader comes; what is opened then writes as usual, waiting.
  static std::unique_ptr<ReplacementFile> inPlace(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return failed<ReplacementFile>();
    auto file = std::make_unique<PosixReplacement>(fd, PosixReplacement::Kind::InPlace);
    if (::fcntl(fd, F_SETFL, 0) != 0) return failed<ReplacementFile>();
    return file;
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
