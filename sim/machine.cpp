// Opening, making and checking the store of the simulated machine.
#include "sim/machine.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessel::sim {
namespace {

using namespace tessel::board;

std::string errnoText(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

// A file descriptor that closes itself.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int release() {
    int f = fd;
    fd = -1;
    return f;
  }
};

// The store holds frame memory and registers that other users must neither read nor change, and
// a directory planted by someone else could redirect our writes: use only a real directory of
// ours that nobody else can enter.
bool checkDirectory(const std::string& dir, bool create, std::string& error) {
  struct stat info {};
  if (::lstat(dir.c_str(), &info) != 0) {
    if (errno != ENOENT || !create) {
      error = errnoText("cannot use the simulated board's directory", dir);
      return false;
    }
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
      error = errnoText("cannot create the simulated board's directory", dir);
      return false;
    }
    if (::lstat(dir.c_str(), &info) != 0) {
      error = errnoText("cannot use the simulated board's directory", dir);
      return false;
    }
  }
  if (!S_ISDIR(info.st_mode)) {
    error = "the simulated board's directory " + dir + " is not a directory";
    return false;
  }
  if (info.st_uid != ::geteuid()) {
    error = "the simulated board's directory " + dir + " belongs to another user";
    return false;
  }
  if ((info.st_mode & 077) != 0) {
    error = "the simulated board's directory " + dir + " is open to other users (it must be mode 0700)";
    return false;
  }
  return true;
}

std::string machinePath(const std::string& dir) { return dir + "/machine"; }
std::string boardPath(const std::string& dir, uint32_t index) {
  return dir + "/board" + std::to_string(index);
}

// Holds the store's lock: one process at a time makes or replaces the store. The lock goes
// with the process, so a process that dies while holding it blocks nobody.
class StoreLock {
 public:
  bool acquire(const std::string& dir, std::string& error) {
    std::string path = dir + "/lock";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
      error = errnoText("cannot open the lock of", path);
      return false;
    }
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        error = errnoText("cannot lock", path);
        return false;
      }
    }
    return true;
  }
  ~StoreLock() {
    if (fd_ >= 0) ::close(fd_);  // releases the lock
  }

 private:
  int fd_ = -1;
};

void putDword(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

void fillPciConfig(uint8_t* config, uint32_t index, const BoardConfig& board) {
  std::memset(config, 0, 256);
  putDword(config + 0x00, kPciIdentity);
  putDword(config + 0x04, 0x02800003);  // status: medium timing; command: I/O and memory on
  putDword(config + 0x08, 0x04800000 | (board.revision & 0xFF));  // other multimedia device
  putDword(config + kPciBar0, physicalBaseOf(index) | 0x8);       // prefetchable memory
  putDword(config + kPciBar1, ioBaseOf(index) | 0x1);             // I/O space
  putDword(config + 0x2C, kPciIdentity);                          // subsystem
  putDword(config + 0x3C, 0x0000010B);                            // pin A, line 11
}

// Writes a complete file under a temporary name and renames it into place, so that nobody ever
// sees half a file, whatever happens to this process.
bool writeFileAtomically(const std::string& path, const void* head, size_t headSize, size_t totalSize,
                         std::string& error) {
  std::string temp = path + ".new";
  ::unlink(temp.c_str());
  Fd fd(::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (fd.fd < 0) {
    error = errnoText("cannot create", temp);
    return false;
  }
  if (::ftruncate(fd.fd, static_cast<off_t>(totalSize)) != 0 ||
      ::pwrite(fd.fd, head, headSize, 0) != static_cast<ssize_t>(headSize)) {
    error = errnoText("cannot write", temp);
    ::unlink(temp.c_str());
    return false;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    error = errnoText("cannot rename", temp);
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

bool makeStore(const std::string& dir, const MachineConfig& config, std::string& error) {
  if (config.boardCount < 1 || config.boardCount > kMaxBoards) {
    error = "a simulated machine has 1 to " + std::to_string(kMaxBoards) + " boards";
    return false;
  }
  // Boards first, the machine file last: a store without its machine file is made anew.
  ::unlink(machinePath(dir).c_str());
  for (uint32_t i = config.boardCount; i < kMaxBoards; ++i) ::unlink(boardPath(dir, i).c_str());
  for (uint32_t i = 0; i < config.boardCount; ++i) {
    auto record = std::make_unique<BoardRecord>();
    std::memset(record.get(), 0, sizeof(BoardRecord));
    std::memcpy(record->magic, kBoardMagic, sizeof record->magic);
    record->version = kStoreVersion;
    record->index = i;
    for (uint32_t e = 0; e < kLutEntries; ++e) record->lut[e] = static_cast<uint16_t>(e);
    fillPciConfig(record->pciConfig, i, config.board);
    if (!writeFileAtomically(boardPath(dir, i), record.get(), sizeof(BoardRecord), kBoardFileSize, error))
      return false;
  }
  MachineRecord machine{};
  std::memcpy(machine.magic, kMachineMagic, sizeof machine.magic);
  machine.version = kStoreVersion;
  machine.size = sizeof(MachineRecord);
  machine.boardCount = config.boardCount;
  machine.plugged = 1;
  machine.clockMode = static_cast<uint32_t>(config.clock);
  for (uint32_t i = 0; i < config.boardCount; ++i) machine.boards[i] = config.board;
  return writeFileAtomically(machinePath(dir), &machine, sizeof machine, sizeof machine, error);
}

// Windows handed out to the program; they outlive the machine that made them.
struct WindowRegistry {
  std::mutex lock;
  std::set<uintptr_t> windows;
};
WindowRegistry& windowRegistry() {
  static WindowRegistry registry;
  return registry;
}

uint8_t* mapShared(int fd, size_t size, off_t offset) {
  void* at = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, offset);
  return at == MAP_FAILED ? nullptr : static_cast<uint8_t*>(at);
}

// Opens a regular file of the store (never through a link) and checks its size.
int openStoreFile(const std::string& path, size_t size, std::string& error) {
  Fd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
  if (fd.fd < 0) {
    error = errnoText("cannot open", path);
    return -1;
  }
  struct stat info {};
  if (::fstat(fd.fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<size_t>(info.st_size) != size) {
    error = "the simulated board's file " + path + " is damaged (wrong size); run 'tesselsim init'";
    return -1;
  }
  return fd.release();
}

bool machineRecordValid(const MachineRecord& m) {
  if (std::memcmp(m.magic, kMachineMagic, sizeof m.magic) != 0) return false;
  if (m.version != kStoreVersion || m.size != sizeof(MachineRecord)) return false;
  if (m.boardCount < 1 || m.boardCount > kMaxBoards) return false;
  if (m.clockMode > 1 || m.plugged > 1) return false;
  for (uint32_t i = 0; i < m.boardCount; ++i)
    if (m.boards[i].revision > 0xFF) return false;
  return true;
}

ClockMode clockOverride(ClockMode stored) {
  const char* value = std::getenv("TESSEL_SIM_CLOCK");
  if (value == nullptr) return stored;
  if (std::strcmp(value, "fast") == 0) return ClockMode::Fast;
  if (std::strcmp(value, "real") == 0) return ClockMode::Real;
  return stored;
}

}  // namespace

std::string storeDirectory() {
  if (const char* dir = std::getenv("TESSEL_SIM_DIR"); dir != nullptr && *dir != '\0') return dir;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0')
    return std::string(runtime) + "/tessel-sim";
  return "/tmp/tessel-sim-" + std::to_string(::geteuid());
}

Machine::~Machine() {
  for (uint8_t* map : boardMaps_) ::munmap(map, kBoardFileSize);
  for (int fd : boardFds_) ::close(fd);
  if (machine_ != nullptr) ::munmap(machine_, sizeof(MachineRecord));
}

std::unique_ptr<Machine> Machine::open(const std::string& directory, std::string& error) {
  if (!checkDirectory(directory, true, error)) return nullptr;
  std::string path = machinePath(directory);
  if (::access(path.c_str(), F_OK) != 0) {
    StoreLock lock;
    if (!lock.acquire(directory, error)) return nullptr;
    if (::access(path.c_str(), F_OK) != 0 && !makeStore(directory, MachineConfig{}, error)) return nullptr;
  }

  std::unique_ptr<Machine> machine(new Machine);
  machine->directory_ = directory;
  {
    Fd fd(openStoreFile(path, sizeof(MachineRecord), error));
    if (fd.fd < 0) return nullptr;
    machine->machine_ = reinterpret_cast<MachineRecord*>(mapShared(fd.fd, sizeof(MachineRecord), 0));
    if (machine->machine_ == nullptr) {
      error = errnoText("cannot map", path);
      return nullptr;
    }
  }
  const MachineRecord& record = *machine->machine_;
  if (!machineRecordValid(record)) {
    error = "the simulated board's file " + path + " is damaged; run 'tesselsim init'";
    return nullptr;
  }
  machine->clock_ = clockOverride(static_cast<ClockMode>(record.clockMode));
  for (uint32_t i = 0; i < record.boardCount; ++i) {
    std::string file = boardPath(directory, i);
    int fd = openStoreFile(file, kBoardFileSize, error);
    if (fd < 0) return nullptr;
    machine->boardFds_.push_back(fd);
    uint8_t* map = mapShared(fd, kBoardFileSize, 0);
    if (map == nullptr) {
      error = errnoText("cannot map", file);
      return nullptr;
    }
    machine->boardMaps_.push_back(map);
    auto* board = reinterpret_cast<BoardRecord*>(map);
    if (std::memcmp(board->magic, kBoardMagic, sizeof board->magic) != 0 || board->version != kStoreVersion ||
        board->index != i) {
      error = "the simulated board's file " + file + " is damaged; run 'tesselsim init'";
      return nullptr;
    }
    machine->boards_.push_back(
        std::make_unique<Board>(board, map + kFrameMemoryOffset, record.boards[i], machine->clock_));
  }
  return machine;
}

bool Machine::initialise(const std::string& directory, const MachineConfig& config, std::string& error) {
  if (!checkDirectory(directory, true, error)) return false;
  StoreLock lock;
  if (!lock.acquire(directory, error)) return false;
  return makeStore(directory, config, error);
}

bool Machine::plugged() const { return std::atomic_ref<uint32_t>(machine_->plugged).load() != 0; }

void Machine::setPlugged(bool plugged) { std::atomic_ref<uint32_t>(machine_->plugged).store(plugged ? 1 : 0); }

uint8_t* Machine::mapWindow(uint32_t index) {
  if (index >= boardFds_.size()) return nullptr;
  uint8_t* window = mapShared(boardFds_[index], kWindowSize, static_cast<off_t>(kFrameMemoryOffset));
  if (window != nullptr) {
    WindowRegistry& registry = windowRegistry();
    std::lock_guard guard(registry.lock);
    registry.windows.insert(reinterpret_cast<uintptr_t>(window));
  }
  return window;
}

bool Machine::unmapWindow(uintptr_t address) {
  WindowRegistry& registry = windowRegistry();
  std::lock_guard guard(registry.lock);
  if (registry.windows.erase(address) == 0) return false;
  ::munmap(reinterpret_cast<void*>(address), kWindowSize);
  return true;
}

std::shared_ptr<Machine> sharedMachine(std::string* error) {
  // One machine per process and store; opened again when the store was replaced (tesselsim init)
  // or the program moved to another store.
  static std::mutex lock;
  static std::shared_ptr<Machine> machine;
  static ino_t machineInode = 0;
  std::lock_guard guard(lock);
  std::string dir = storeDirectory();
  struct stat info {};
  bool present = ::stat(machinePath(dir).c_str(), &info) == 0;
  if (machine && machine->directory() == dir && present && info.st_ino == machineInode) return machine;
  std::string message;
  auto opened = Machine::open(dir, message);
  if (!opened) {
    if (error != nullptr) *error = message;
    return nullptr;
  }
  machine = std::move(opened);
  machineInode = ::stat(machinePath(dir).c_str(), &info) == 0 ? info.st_ino : 0;
  return machine;
}

}  // namespace tessel::sim
