// Opening a board's sysfs files and reaching its configuration, ports and frame memory through them.
#include "platform/pci/pci_board.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "board/board_facts.h"

namespace tessel::platform::pci {
namespace {

constexpr uint64_t kLastPort = 0xFFFF;
// Inaccessible space on either side of a window: a whole window's worth, so that an offset that
// misses frame memory by up to 2 MB faults instead of landing in other memory.
constexpr size_t kWindowGuard = board::kWindowSize;

std::string openFailure(const std::string& path, int error) {
  if (error == EACCES || error == EPERM)
    return path + ": permission denied (the udev rule " + kUdevRuleName +
           " gives the group tessel read and write access to the board's files)";
  return path + ": " + std::strerror(error);
}

bool openFile(const std::string& path, int flags, UniqueFd& fd, std::string* error) {
  fd = UniqueFd(::open(path.c_str(), flags | O_CLOEXEC));
  if (fd.get() >= 0) return true;
  if (error != nullptr) *error = openFailure(path, errno);
  return false;
}

bool fail(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
  return false;
}

// BAR0 must be the frame memory and BAR1 the board's ports; a table that lacks either, or holds
// something else there, belongs to no board the kit can drive.
bool checkRanges(const std::string& path, const std::vector<ResourceRange>& ranges, std::string* error) {
  if (ranges.empty())
    return fail(error, path + ": no BAR0 (the table is empty or not in the kernel's format)");
  const ResourceRange& frame = ranges[0];
  if (!frame.present() || !frame.isMemory() || frame.size() < board::kWindowSize)
    return fail(error, path + ": BAR0 is not the board's 2 MB of frame memory");
  if (ranges.size() < 2) return fail(error, path + ": no BAR1 (the table ends after BAR0)");
  const ResourceRange& ports = ranges[1];
  if (!ports.present() || !ports.isIo() || ports.end > kLastPort)
    return fail(error, path + ": BAR1 is not a range of I/O ports");
  return true;
}

}  // namespace

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

std::unique_ptr<PciBoard> PciBoard::open(const PciDevice& device, std::string* error) {
  std::unique_ptr<PciBoard> board(new PciBoard);
  board->address_ = device.address;
  const std::string tablePath = device.directory + "/resource";
  std::optional<std::string> table = readTextFile(tablePath);
  if (!table) {
    if (error != nullptr) *error = openFailure(tablePath, errno);
    return nullptr;
  }
  std::vector<ResourceRange> ranges = parseResourceTable(*table);
  if (!checkRanges(tablePath, ranges, error)) return nullptr;
  board->frame_ = ranges[0];
  board->ports_ = ranges[1];

  const std::string framePath = device.directory + "/resource0";
  if (!openFile(device.directory + "/config", O_RDONLY, board->config_, error) ||
      !openFile(framePath, O_RDWR, board->frameFile_, error) ||
      !openFile(device.directory + "/resource1", O_RDWR, board->portFile_, error))
    return nullptr;
  // A resource file is as long as its register's range: one shorter than the window cannot be
  // mapped whole, and touching a mapping past a file's end kills the program.
  struct stat status {};
  if (::fstat(board->frameFile_.get(), &status) != 0) {
    if (error != nullptr) *error = openFailure(framePath, errno);
    return nullptr;
  }
  if (status.st_size < static_cast<off_t>(board::kWindowSize)) {
    if (error != nullptr)
      *error =
          framePath + ": " + std::to_string(status.st_size) + " bytes, shorter than the 2 MB of frame memory";
    return nullptr;
  }
  return board;
}

bool PciBoard::decodes(uint16_t port, int width) const {
  return port >= ports_.start && port + static_cast<uint64_t>(width) - 1 <= ports_.end;
}

uint32_t PciBoard::readConfig(uint32_t offset) const {
  uint8_t bytes[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  ssize_t got = ::pread(config_.get(), bytes, sizeof bytes, static_cast<off_t>(offset & 0xFC));
  if (got < 0) return 0xFFFFFFFF;
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t{bytes[3]} << 24;
}

uint32_t PciBoard::readPort(uint16_t port, int width) const {
  uint8_t bytes[4] = {0, 0, 0, 0};
  const auto size = static_cast<size_t>(width);
  if (::pread(portFile_.get(), bytes, size, static_cast<off_t>(port - ports_.start)) !=
      static_cast<ssize_t>(size))
    return 0xFFFFFFFF;
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t{bytes[3]} << 24;
}

void PciBoard::writePort(uint16_t port, uint32_t value, int width) const {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  // A write the kernel refuses is lost, as a write no device takes.
  (void)::pwrite(portFile_.get(), bytes, static_cast<size_t>(width), static_cast<off_t>(port - ports_.start));
}

uint8_t* PciBoard::mapFrame() const {
  void* reserved = ::mmap(nullptr, board::kWindowSize + 2 * kWindowGuard, PROT_NONE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (reserved == MAP_FAILED) return nullptr;
  auto* window = static_cast<uint8_t*>(reserved) + kWindowGuard;
  if (::mmap(window, board::kWindowSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, frameFile_.get(),
             0) == MAP_FAILED) {
    ::munmap(reserved, board::kWindowSize + 2 * kWindowGuard);
    return nullptr;
  }
  return window;
}

void PciBoard::unmapFrame(uint8_t* window) {
  ::munmap(window - kWindowGuard, board::kWindowSize + 2 * kWindowGuard);
}

}  // namespace tessel::platform::pci
