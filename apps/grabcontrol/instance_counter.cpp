// The shared counter on POSIX shared memory with open-file-description locks: byte 0 of the
// object is the lock of the counter itself, byte 1 the mark of the living copies (each holds a
// read lock on it for its whole life). The last copy to leave removes the object, under the
// counter's lock; a copy that opened it just before waits for that lock, finds the object removed
// (no link left) and opens the name again.
#include "apps/grabcontrol/instance_counter.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "apps/common/app_scope.h"

namespace tessel::apps::grabcontrol {
namespace {

constexpr off_t kCounterLock = 0;
constexpr off_t kAliveMark = 1;

bool lockByte(int fd, off_t byte, short type, bool wait) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = byte;
  range.l_len = 1;
  while (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Whether the object behind `fd` still has its name: the last copy may have removed it.
bool stillNamed(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 && info.st_nlink > 0;
}

class SharedCounter : public InstanceCounter {
 public:
  SharedCounter(std::string name, int fd, int32_t* counter)
      : name_(std::move(name)), fd_(fd), counter_(counter) {}
  ~SharedCounter() override {
    if (joined_) leave();
    munmap(counter_, sizeof *counter_);
    close(fd_);  // drops the alive mark
  }

  // Marks this copy alive; the counter starts from 0 when no other copy is. False when the object
  // was removed meanwhile (its last copy left): the name must be opened again.
  bool join() {
    Guard guard(fd_);
    if (!stillNamed(fd_)) return false;
    if (lockByte(fd_, kAliveMark, F_WRLCK, false)) *counter_ = 0;
    lockByte(fd_, kAliveMark, F_RDLCK, true);
    joined_ = true;
    return true;
  }

  int32_t value() override {
    Guard guard(fd_);
    return *counter_;
  }
  void add(int32_t delta) override {
    Guard guard(fd_);
    *counter_ += delta;
  }
  void lowerIfTop(int32_t board) override {
    Guard guard(fd_);
    if (board == *counter_ - 1) --*counter_;
  }

 private:
  // The last copy alive removes the object, so that none is left behind once no copy runs. Under
  // the counter's lock no copy is joining: one that opened the name already finds it removed when it
  // gets the lock. A copy killed before it could leave keeps the object until the next copy leaves.
  void leave() {
    Guard guard(fd_);
    lockByte(fd_, kAliveMark, F_UNLCK, false);
    // While this object is named, the name is this object's: no other can be made under it.
    if (lockByte(fd_, kAliveMark, F_WRLCK, false) && stillNamed(fd_)) shm_unlink(name_.c_str());
  }

  struct Guard {
    explicit Guard(int fd) : fd(fd) { lockByte(fd, kCounterLock, F_WRLCK, true); }
    ~Guard() { lockByte(fd, kCounterLock, F_UNLCK, false); }
    int fd;
  };

  std::string name_;
  int fd_;
  int32_t* counter_;
  bool joined_ = false;
};

// Bounds the openings of a name whose object its last copy removes each time before this copy can
// join: each such round needs another copy to join and leave in between.
constexpr int kJoinAttempts = 1000;

}  // namespace

std::string sharedCounterName() {
  std::string name = "/";
  name += scopeName("grabcontrol");
  return name;
}

std::unique_ptr<InstanceCounter> joinSharedCounter(const std::string& objectName, std::string* why) {
  auto fail = [&](const std::string& reason, int fd) -> std::unique_ptr<InstanceCounter> {
    if (why != nullptr) *why = objectName + ": " + reason;
    if (fd >= 0) close(fd);
    return nullptr;
  };
  for (int attempt = 0; attempt < kJoinAttempts; ++attempt) {
    int fd = shm_open(objectName.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return fail(std::strerror(errno), -1);
    struct stat info {};
    if (fstat(fd, &info) != 0) return fail(std::strerror(errno), fd);
    // Someone else's object could be read and changed by its owner: never trust it.
    if (info.st_uid != geteuid() || (info.st_mode & 077) != 0) return fail("not this user's own object", fd);
    if (info.st_size < static_cast<off_t>(sizeof(int32_t)) && ftruncate(fd, sizeof(int32_t)) != 0)
      return fail(std::strerror(errno), fd);
    void* mapped = mmap(nullptr, sizeof(int32_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) return fail(std::strerror(errno), fd);
    auto counter = std::make_unique<SharedCounter>(objectName, fd, static_cast<int32_t*>(mapped));
    if (counter->join()) return counter;
  }
  return fail("removed again at every attempt to join it", -1);
}

std::optional<int32_t> peekSharedCounter(const std::string& objectName) {
  int fd = shm_open(objectName.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  std::optional<int32_t> value;
  struct stat info {};
  if (fstat(fd, &info) == 0 && info.st_uid == geteuid() &&
      info.st_size >= static_cast<off_t>(sizeof(int32_t))) {
    lockByte(fd, kCounterLock, F_WRLCK, true);
    int32_t stored = 0;
    if (pread(fd, &stored, sizeof stored, 0) == static_cast<ssize_t>(sizeof stored)) value = stored;
    // With nobody alive the next copy starts from 0.
    if (lockByte(fd, kAliveMark, F_WRLCK, false)) {
      value = 0;
      lockByte(fd, kAliveMark, F_UNLCK, false);
    }
    lockByte(fd, kCounterLock, F_UNLCK, false);
  }
  close(fd);
  return value;
}

}  // namespace tessel::apps::grabcontrol
