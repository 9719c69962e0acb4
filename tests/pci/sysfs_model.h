// A model of the sysfs files of PCI devices, in a temporary directory: what Linux shows of a board
// under <root>/bus/pci/devices/<address>/, with plain files standing for its configuration space,
// its frame memory (resource0) and its ports (resource1). The backend is pointed at it with
// TESSEL_SYSFS. A plain resource1 holds what was last written to each port: it is no board, so a
// busy bit never clears and the field toggle never changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessel::test {

struct ModelDevice {
  std::string address = "0000:03:00.0";
  uint16_t vendorId = 0x1D7A;
  uint16_t deviceId = 0x0A5C;
  uint8_t revision = 5;
  uint32_t classCode = 0x048000;    // multimedia, other
  uint64_t frameBase = 0xF4000000;  // BAR0
  uint64_t frameSize = 0x200000;    // BAR0's length, and resource0's
  uint16_t ioBase = 0xD000;         // BAR1
  uint16_t ioSize = 32;             // BAR1's length, and resource1's
};

class SysfsModel {
 public:
  SysfsModel();  // an empty bus/pci/devices in a fresh temporary directory
  ~SysfsModel();
  SysfsModel(const SysfsModel&) = delete;
  SysfsModel& operator=(const SysfsModel&) = delete;

  const std::string& root() const { return root_; }
  // Writes the device's directory: vendor, device, revision, class, config (256 bytes: ids,
  // command, revision, class, BAR0 at 0x10, BAR1 at 0x14), resource (the kernel's lines),
  // resource0 and resource1 (zeros), in place of any device of that address; returns the directory.
  std::string add(const ModelDevice& device);
  std::string directory(const std::string& address) const;

  // Replaces one of the device's files with `contents`, or removes it.
  void write(const std::string& address, const std::string& file, const std::string& contents);
  void remove(const std::string& address, const std::string& file);

  // Bytes of resource0 (frame memory) and resource1 (ports) as the files hold them.
  std::vector<uint8_t> frame(const std::string& address, size_t offset, size_t length) const;
  std::vector<uint8_t> ports(const std::string& address) const;
  void setPort(const std::string& address, uint16_t offset, uint8_t value);

  // The kernel's `resource` line of a range.
  static std::string resourceLine(uint64_t start, uint64_t end, uint64_t flags);

 private:
  std::string root_;
};

}  // namespace tessel::test
