// Opening, making and checking the store of the simulated machine.
#include "sim/machine.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace tessel::sim {
namespace {

using namespace tessel::board;

std::string errnoText(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

// Opens a file of the store at a descriptor above the standard ones. A program started with
// standard output or input closed would otherwise get a store file as descriptor 1 or 0, and
// write its messages into the board or read the board as its input.
int openStoreDescriptor(const std::string& path, int flags, mode_t mode = 0) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  int high = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  int saved = errno;
  ::close(fd);
  errno = saved;
  return high;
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
std::string temporaryPath(const std::string& path) { return path + ".new"; }

// The store's lock. Making or replacing the store takes it exclusive; opening takes it shared,
// so that an open never meets a store half replaced. The lock goes with the process, so a
// process that dies while holding it blocks nobody.
class StoreLock {
 public:
  // Takes the lock as `operation` says (LOCK_SH or LOCK_EX); a lock already held is converted.
  bool take(const std::string& dir, int operation, std::string& error) {
    std::string path = dir + "/lock";
    if (fd_ < 0) fd_ = openStoreDescriptor(path, O_RDWR | O_CREAT, 0600);
    if (fd_ < 0) {
      error = errnoText("cannot open the lock of", path);
      return false;
    }
    while (::flock(fd_, operation) != 0) {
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

// Temporary files exist only while a process holding the exclusive lock makes the store: whoever
// holds that lock and finds one finds what a killed `tesselsim init` left.
void removeTemporaryFiles(const std::string& dir) {
  ::unlink(temporaryPath(machinePath(dir)).c_str());
  for (uint32_t i = 0; i < kMaxBoards; ++i) ::unlink(temporaryPath(boardPath(dir, i)).c_str());
}

// Removes the store's files (not its lock). Programs that have them open keep them.
void removeStore(const std::string& dir) {
  ::unlink(machinePath(dir).c_str());  // first: a store without its machine file is no store
  for (uint32_t i = 0; i < kMaxBoards; ++i) ::unlink(boardPath(dir, i).c_str());
  for (uint32_t i = 0; i < kMaxBoards; ++i) ::unlink(inputPicturePath(dir, i).c_str());
  removeTemporaryFiles(dir);
}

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

// Why a store could not be made for lack of space: the directory, what the store needs and what
// the filesystem has left.
std::string noSpaceText(const std::string& dir, uint32_t boardCount) {
  uint64_t needed = uint64_t{boardCount} * kBoardFileSize + sizeof(MachineRecord);
  std::string text = "the simulated board's store does not fit in " + dir + ": " +
                     std::to_string(boardCount) + (boardCount == 1 ? " board needs " : " boards need ") +
                     std::to_string((needed + 1023) / 1024) + " KiB";
  struct statvfs fs {};
  if (::statvfs(dir.c_str(), &fs) == 0)
    text +=
        ", the filesystem has " + std::to_string(uint64_t{fs.f_bavail} * fs.f_frsize / 1024) + " KiB free";
  return text;
}

// Writes a complete file under a temporary name and renames it into place, so that nobody ever
// sees half a file. All of the file is allocated now: in a file with holes, the first write to
// frame memory on a full filesystem would kill the program with SIGBUS. Sets `noSpace` when the
// filesystem cannot hold the file.
bool writeFileAtomically(const std::string& path, const void* head, size_t headSize, size_t totalSize,
                         bool& noSpace, std::string& error) {
  std::string temp = temporaryPath(path);
  Fd fd(openStoreDescriptor(temp, O_RDWR | O_CREAT | O_EXCL, 0600));
  if (fd.fd < 0) {
    noSpace = errno == ENOSPC || errno == EDQUOT;
    error = errnoText("cannot create", temp);
    return false;
  }
  int allocation = ::posix_fallocate(fd.fd, 0, static_cast<off_t>(totalSize));
  if (allocation != 0) errno = allocation;
  if (allocation != 0 || ::pwrite(fd.fd, head, headSize, 0) != static_cast<ssize_t>(headSize)) {
    noSpace = errno == ENOSPC || errno == EDQUOT;
    error = errnoText("cannot write", temp);
    return false;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    error = errnoText("cannot rename", temp);
    return false;
  }
  return true;
}

// Makes the store; the caller holds the exclusive lock. On failure no store is left: a half-made
// one would fail later, where the user could not tell why.
bool makeStore(const std::string& dir, const MachineConfig& config, std::string& error) {
  if (config.boardCount < 1 || config.boardCount > kMaxBoards) {
    error = "a simulated machine has 1 to " + std::to_string(kMaxBoards) + " boards";
    return false;
  }
  // The old store goes first, so that its space is free for the new one; the new machine file
  // comes last, when its boards are complete.
  removeStore(dir);
  bool noSpace = false;
  bool made = true;
  for (uint32_t i = 0; i < config.boardCount && made; ++i) {
    auto record = std::make_unique<BoardRecord>();
    std::memset(record.get(), 0, sizeof(BoardRecord));
    std::memcpy(record->magic, kBoardMagic, sizeof record->magic);
    record->version = kStoreVersion;
    record->index = i;
    for (uint32_t e = 0; e < kLutEntries; ++e) record->lut[e] = static_cast<uint16_t>(e);
    fillPciConfig(record->pciConfig, i, config.board);
    made = writeFileAtomically(boardPath(dir, i), record.get(), sizeof(BoardRecord), kBoardFileSize, noSpace,
                               error);
  }
  if (made) {
    MachineRecord machine{};
    std::memcpy(machine.magic, kMachineMagic, sizeof machine.magic);
    machine.version = kStoreVersion;
    machine.size = sizeof(MachineRecord);
    machine.boardCount = config.boardCount;
    machine.plugged = 1;
    machine.clockMode = static_cast<uint32_t>(config.clock);
    for (uint32_t i = 0; i < config.boardCount; ++i) machine.boards[i] = config.board;
    made = writeFileAtomically(machinePath(dir), &machine, sizeof machine, sizeof machine, noSpace, error);
  }
  if (!made) {
    removeStore(dir);
    if (noSpace) error = noSpaceText(dir, config.boardCount);
  }
  return made;
}

// Windows handed out to the program; they outlive the machine that made them. Each lies between
// two inaccessible guards of its own size, so that an access just outside frame memory faults at
// once instead of landing in whatever the process has mapped there.
constexpr size_t kWindowGuard = kWindowSize;

// The pieces in which a window is mapped writable ahead of a bulk write.
constexpr size_t kPreparedPiece = 64 * 1024;
static_assert(kWindowSize / kPreparedPiece <= 32, "a piece is a bit of WindowEntry::prepared");

struct WindowEntry {
  uintptr_t address;
  const Machine* owner;   // null once the window no longer follows its board
  uint32_t removals;      // the machine's removal count when it was mapped
  uint32_t prepared = 0;  // bit n: piece n was mapped writable ahead of a write
};
// A process maps a few windows: a list searched from end to end does, and it calls no tree code
// of the C++ runtime, whose pages every program would fault in at start-up.
struct WindowRegistry {
  std::mutex lock;
  std::vector<WindowEntry> windows;
};
// Never destroyed: machines held by other static objects are destroyed after it would be.
WindowRegistry& windowRegistry() {
  static auto* registry = new WindowRegistry;
  return *registry;
}

// Replaces a window by memory that reads all ones, as the bus answers for a board that is gone,
// and keeps no write from the board's other users.
void withdrawWindow(uintptr_t address) {
  void* at = ::mmap(reinterpret_cast<void*>(address), kWindowSize, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
  if (at != MAP_FAILED) std::memset(at, 0xFF, kWindowSize);
}

// `flags` adds to MAP_SHARED (MAP_POPULATE: the pages are mapped now rather than at the first
// access, which costs a page fault each, and page faults are dear in a virtual machine).
uint8_t* mapShared(int fd, size_t size, off_t offset, int flags = 0) {
  void* at = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | flags, fd, offset);
  return at == MAP_FAILED ? nullptr : static_cast<uint8_t*>(at);
}

// Opens a regular file of the store (never through a link) and checks its version and size.
// `info` receives what fstat says of it.
int openStoreFile(const std::string& path, const char (&magic)[8], size_t size, struct stat& info,
                  std::string& error) {
  Fd fd(openStoreDescriptor(path, O_RDWR));
  if (fd.fd < 0) {
    error = errnoText("cannot open", path);
    return -1;
  }
  if (::fstat(fd.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    error = "the simulated board's file " + path + " is damaged (not a regular file); run 'tesselsim init'";
    return -1;
  }
  // A store of another version may differ in anything but its header.
  StoreHeader header{};
  if (::pread(fd.fd, &header, sizeof header, 0) == static_cast<ssize_t>(sizeof header) &&
      std::memcmp(header.magic, magic, sizeof header.magic) == 0 && header.version != kStoreVersion) {
    error = "the simulated board's file " + path +
            " was made by a different version of the simulator (store version " +
            std::to_string(header.version) + ", this simulator uses " + std::to_string(kStoreVersion) +
            "); run 'tesselsim init'";
    return -1;
  }
  if (static_cast<size_t>(info.st_size) != size) {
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
  {
    WindowRegistry& registry = windowRegistry();
    std::lock_guard guard(registry.lock);
    for (WindowEntry& entry : registry.windows)
      if (entry.owner == this) entry.owner = nullptr;
  }
  boards_.clear();
  if (captureLockFd_ >= 0) ::close(captureLockFd_);
  for (uint8_t* map : recordMaps_) ::munmap(map, kFrameMemoryOffset);
  for (uint8_t* map : frameMaps_) ::munmap(map, kWindowSize);
  for (int fd : boardFds_) ::close(fd);
  if (machine_ != nullptr) ::munmap(machine_, sizeof(MachineRecord));
}

std::unique_ptr<Machine> Machine::open(const std::string& directory, std::string& error) {
  if (!checkDirectory(directory, true, error)) return nullptr;
  std::string path = machinePath(directory);
  // Held until every file is open: `tesselsim init` cannot replace the store meanwhile.
  StoreLock lock;
  if (!lock.take(directory, LOCK_SH, error)) return nullptr;
  if (::access(path.c_str(), F_OK) != 0) {
    if (!lock.take(directory, LOCK_EX, error)) return nullptr;
    if (::access(path.c_str(), F_OK) != 0 && !makeStore(directory, MachineConfig{}, error)) return nullptr;
  }
  // No temporary file lies beside a machine file: making the store removes the machine file first
  // and renames it into place last, under the exclusive lock. What a killed init left is removed
  // when the next open finds no machine file and makes the store.

  std::unique_ptr<Machine> machine(new Machine);
  machine->directory_ = directory;
  {
    struct stat info {};
    Fd fd(openStoreFile(path, kMachineMagic, sizeof(MachineRecord), info, error));
    if (fd.fd < 0) return nullptr;
    machine->machine_ =
        reinterpret_cast<MachineRecord*>(mapShared(fd.fd, sizeof(MachineRecord), 0, MAP_POPULATE));
    if (machine->machine_ == nullptr) {
      error = errnoText("cannot map", path);
      return nullptr;
    }
    machine->storeDevice_ = info.st_dev;
    machine->storeInode_ = info.st_ino;
  }
  const MachineRecord& record = *machine->machine_;
  if (!machineRecordValid(record)) {
    error = "the simulated board's file " + path + " is damaged; run 'tesselsim init'";
    return nullptr;
  }
  machine->clock_ = clockOverride(static_cast<ClockMode>(record.clockMode));
  machine->removalsSeen_ = machine->removals();
  std::string lockPath = directory + "/capture.lock";
  machine->captureLockFd_ = openStoreDescriptor(lockPath, O_RDWR | O_CREAT, 0600);
  if (machine->captureLockFd_ < 0) {
    error = errnoText("cannot open", lockPath);
    return nullptr;
  }
  for (uint32_t i = 0; i < record.boardCount; ++i) {
    std::string file = boardPath(directory, i);
    struct stat info {};
    int fd = openStoreFile(file, kBoardMagic, kBoardFileSize, info, error);
    if (fd < 0) return nullptr;
    machine->boardFds_.push_back(fd);
    // The record and frame memory are mapped apart: a mapping of the whole file would be placed
    // on a 2 MB boundary of its own, and the record's first access would then need a page table of
    // its own too, which a virtual machine makes dear. The small record mapping lies among the
    // program's other mappings; frame memory stays untouched until a program uses it.
    uint8_t* map = mapShared(fd, kFrameMemoryOffset, 0);
    if (map == nullptr) {
      error = errnoText("cannot map", file);
      return nullptr;
    }
    machine->recordMaps_.push_back(map);
    uint8_t* frame = mapShared(fd, kWindowSize, static_cast<off_t>(kFrameMemoryOffset));
    if (frame == nullptr) {
      error = errnoText("cannot map", file);
      return nullptr;
    }
    machine->frameMaps_.push_back(frame);
    // Every program that uses a board writes its record (a read of register 0 counts): map the
    // record writable now, in one call, rather than by a read fault and a write fault. Frame
    // memory stays mapped on demand. Only a hint: an older kernel refuses it, and the faults come.
    ::madvise(map, sizeof(BoardRecord), MADV_POPULATE_WRITE);
    auto* board = reinterpret_cast<BoardRecord*>(map);
    if (std::memcmp(board->magic, kBoardMagic, sizeof board->magic) != 0 || board->version != kStoreVersion ||
        board->index != i) {
      error = "the simulated board's file " + file + " is damaged; run 'tesselsim init'";
      return nullptr;
    }
    machine->boards_.push_back(std::make_unique<Board>(board, frame, record.boards[i], machine->clock_,
                                                       BoardPlace{directory, machine->captureLockFd_},
                                                       &machine->machine_->faults));
  }
  return machine;
}

bool Machine::initialise(const std::string& directory, const MachineConfig& config, std::string& error) {
  if (!checkDirectory(directory, true, error)) return false;
  StoreLock lock;
  if (!lock.take(directory, LOCK_EX, error)) return false;
  return makeStore(directory, config, error);
}

bool Machine::isStoreFile(const struct stat& info) const {
  return info.st_dev == storeDevice_ && info.st_ino == storeInode_;
}

bool Machine::setInput(uint32_t index, const InputRecord& input, const std::vector<uint16_t>* picture,
                       std::string& error) {
  if (index >= boards_.size()) {
    error = "there is no board " + std::to_string(index);
    return false;
  }
  if (picture != nullptr) {
    std::vector<uint8_t> bytes(kPictureBytes, 0);
    for (size_t i = 0; i < picture->size() && 2 * i + 1 < bytes.size(); ++i) {
      bytes[2 * i] = static_cast<uint8_t>((*picture)[i]);
      bytes[2 * i + 1] = static_cast<uint8_t>((*picture)[i] >> 8);
    }
    // A temporary file left by a killed tesselsim input is of no use to anyone.
    std::string path = inputPicturePath(directory_, index);
    ::unlink(temporaryPath(path).c_str());
    bool noSpace = false;
    if (!writeFileAtomically(path, bytes.data(), bytes.size(), bytes.size(), noSpace, error)) {
      ::unlink(temporaryPath(path).c_str());
      return false;
    }
  }
  boards_[index]->setInput(input);
  return true;
}

bool Machine::plugged() const { return sharedField(machine_->plugged).load() != 0; }

void Machine::setPlugged(bool plugged) { sharedField(machine_->plugged).store(plugged ? 1 : 0); }

uint32_t Machine::faults() const { return sharedField(machine_->faults).load(); }

void Machine::setFault(Fault fault, bool on) {
  auto bit = static_cast<uint32_t>(fault);
  uint32_t before =
      on ? sharedField(machine_->faults).fetch_or(bit) : sharedField(machine_->faults).fetch_and(~bit);
  if (fault == Fault::BoardRemoved && on && (before & bit) == 0) sharedField(machine_->removals).fetch_add(1);
}

uint32_t Machine::refusePeriod() const { return sharedField(machine_->refusePeriod).load(); }

void Machine::setRefusePeriod(uint32_t period) {
  sharedField(machine_->requestCount).store(0);
  sharedField(machine_->refusePeriod).store(period);
}

bool Machine::refusesRequest() {
  uint32_t period = refusePeriod();
  if (period == 0) return false;
  return (sharedField(machine_->requestCount).fetch_add(1) + 1) % period == 0;
}

uint32_t Machine::removals() const { return sharedField(machine_->removals).load(); }

void Machine::noticeRemoval() {
  uint32_t now = removals();
  if (removalsSeen_.load() == now) return;
  WindowRegistry& registry = windowRegistry();
  std::lock_guard guard(registry.lock);
  for (WindowEntry& entry : registry.windows) {
    if (entry.owner != this || entry.removals == now) continue;
    withdrawWindow(entry.address);
    entry.owner = nullptr;
  }
  removalsSeen_.store(now);
}

uint8_t* Machine::mapWindow(uint32_t index) {
  if (index >= boardFds_.size()) return nullptr;
  void* reserved = ::mmap(nullptr, kWindowSize + 2 * kWindowGuard, PROT_NONE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (reserved == MAP_FAILED) return nullptr;
  auto* at = static_cast<uint8_t*>(reserved) + kWindowGuard;
  if (::mmap(at, kWindowSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, boardFds_[index],
             static_cast<off_t>(kFrameMemoryOffset)) == MAP_FAILED) {
    ::munmap(reserved, kWindowSize + 2 * kWindowGuard);
    return nullptr;
  }
  WindowRegistry& registry = windowRegistry();
  std::lock_guard guard(registry.lock);
  registry.windows.push_back({reinterpret_cast<uintptr_t>(at), this, removals()});
  return at;
}

bool Machine::unmapWindow(uintptr_t address) {
  WindowRegistry& registry = windowRegistry();
  std::lock_guard guard(registry.lock);
  auto found = std::find_if(registry.windows.begin(), registry.windows.end(),
                            [address](const WindowEntry& entry) { return entry.address == address; });
  if (found == registry.windows.end()) return false;
  registry.windows.erase(found);
  ::munmap(reinterpret_cast<void*>(address - kWindowGuard), kWindowSize + 2 * kWindowGuard);
  return true;
}

void Machine::prepareWindowWrite(uintptr_t address, size_t length) {
  WindowRegistry& registry = windowRegistry();
  std::lock_guard guard(registry.lock);
  for (WindowEntry& entry : registry.windows) {
    if (entry.owner == nullptr || address < entry.address || address - entry.address >= kWindowSize) continue;
    const size_t start = address - entry.address;
    const size_t end = start + std::min(length, kWindowSize - start);
    for (size_t piece = start / kPreparedPiece; piece * kPreparedPiece < end;) {
      size_t after = piece;  // the run of pieces not mapped yet
      while (after * kPreparedPiece < end && (entry.prepared & (1u << after)) == 0)
        entry.prepared |= 1u << after++;
      if (after > piece) {
        // A kernel that does not know the request leaves the faults as they were.
        ::madvise(reinterpret_cast<void*>(entry.address + piece * kPreparedPiece),
                  (after - piece) * kPreparedPiece, MADV_POPULATE_WRITE);
        piece = after;
      } else {
        ++piece;
      }
    }
    return;
  }
}

std::shared_ptr<Machine> sharedMachine(std::string* error) {
  // One machine per process and store; opened again when the store was replaced (tesselsim init)
  // or the program moved to another store. Never destroyed: the store's mappings and descriptors
  // go with the process, and unmapping them at exit would only cost the page-table work.
  static std::mutex lock;
  static auto& machine = *new std::shared_ptr<Machine>;
  std::lock_guard guard(lock);
  std::string dir = storeDirectory();
  // Whether the store was replaced is asked only of a machine already open: a program's first
  // call opens the store without looking at it once more beforehand.
  if (machine && machine->directory() == dir) {
    struct stat info {};
    if (::stat(machinePath(dir).c_str(), &info) == 0 && machine->isStoreFile(info)) return machine;
  }
  std::string message;
  auto opened = Machine::open(dir, message);
  if (!opened) {
    if (error != nullptr) *error = message;
    return nullptr;
  }
  machine = std::move(opened);
  return machine;
}

}  // namespace tessel::sim
