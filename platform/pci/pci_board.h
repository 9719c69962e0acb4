// One board on the PCI bus, reached through its sysfs files: `config` for its configuration space,
// `resource0` (BAR0, the 2 MB frame memory) mapped, `resource1` (BAR1, the I/O ports) read and
// written a port at a time at the port's offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/pci/sysfs_devices.h"

namespace tessel::platform::pci {

// The udev rule the kit ships, which gives the group `tessel` read and write access to the files.
inline constexpr const char* kUdevRuleName = "70-tessel.rules";

// An open file descriptor, closed with its owner.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd();
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  int get() const { return fd_; }

 private:
  int fd_ = -1;
};

class PciBoard {
 public:
  // Opens the board's three files and checks its two base address registers: BAR0 memory of at
  // least the frame memory's 2 MB, BAR1 I/O ports within the 16-bit port space. Null with why in
  // `error` (the path, and for a file the user may not open "permission denied" and the udev rule).
  static std::unique_ptr<PciBoard> open(const PciDevice& device, std::string* error);

  const PciAddress& address() const { return address_; }
  // BAR0's address as the `resource` table gives it, with the register's low flag bits.
  uint64_t physicalBase() const { return frame_.start | (frame_.flags & 0xF); }
  uint64_t frameAddress() const { return frame_.start; }
  uint16_t ioBase() const { return static_cast<uint16_t>(ports_.start); }
  // True when ports [port, port + width) lie in BAR1's range.
  bool decodes(uint16_t port, int width) const;

  // The configuration dword at `offset` (rounded down to a dword); all ones for bytes the file
  // does not give (an unprivileged reader gets the first 64 bytes only).
  uint32_t readConfig(uint32_t offset) const;
  // A port access of 1, 2 or 4 bytes at `port`, which the board decodes: one read or write of
  // resource1 at the port's offset, which the kernel turns into one port instruction of that width.
  // A read that fails gives all ones; a write that fails is lost, as on a bus.
  uint32_t readPort(uint16_t port, int width) const;
  void writePort(uint16_t port, uint32_t value, int width) const;

  // Maps the 2 MB frame memory shared and writable, between inaccessible guard pages, so that an
  // access just outside frame memory stops the program instead of reaching other memory. Null
  // when the mapping is refused.
  uint8_t* mapFrame() const;
  // Releases a window that mapFrame gave.
  static void unmapFrame(uint8_t* window);

 private:
  PciBoard() = default;

  PciAddress address_;
  ResourceRange frame_;
  ResourceRange ports_;
  UniqueFd config_;
  UniqueFd frameFile_;
  UniqueFd portFile_;
};

}  // namespace tessel::platform::pci
