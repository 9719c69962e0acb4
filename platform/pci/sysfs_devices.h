// The PCI devices as Linux shows them under <sysfs>/bus/pci/devices/: one directory per device,
// named by its address, holding its identifiers, its configuration space (`config`), the table of
// its resources (`resource`) and a file per base address register (`resourceN`).
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessel::platform::pci {

// The sysfs mount point the backend looks under: $TESSEL_SYSFS, else /sys.
std::string sysfsRoot();

// A device's place on the buses, in the order a configuration scan meets devices.
struct PciAddress {
  uint32_t domain = 0;
  uint32_t bus = 0;
  uint32_t device = 0;
  uint32_t function = 0;

  // "DDDD:BB:DD.F", the name of the device's directory.
  static std::optional<PciAddress> parse(std::string_view name);
  std::string text() const;
  auto operator<=>(const PciAddress&) const = default;
};

// One line of the `resource` table: "0x%016llx 0x%016llx 0x%016llx" (start, end, flags).
// The low four bits of the flags are the low bits of the base address register, as it holds them.
struct ResourceRange {
  static constexpr uint64_t kIo = 0x100;      // the range is I/O ports
  static constexpr uint64_t kMemory = 0x200;  // the range is memory

  uint64_t start = 0;
  uint64_t end = 0;
  uint64_t flags = 0;

  // An unassigned register shows as a line of zeros; a range that ends before it starts is none.
  bool present() const { return (start | end | flags) != 0 && end >= start; }
  uint64_t size() const { return present() ? end - start + 1 : 0; }
  bool isIo() const { return (flags & kIo) != 0; }
  bool isMemory() const { return (flags & kMemory) != 0; }
};

// The ranges of a `resource` table in order, up to the first line that is not in the kernel's
// format: a table cut short gives fewer ranges, never a made-up one.
std::vector<ResourceRange> parseResourceTable(std::string_view text);

struct PciDevice {
  PciAddress address;
  std::string directory;  // <root>/bus/pci/devices/<address>
  uint16_t vendorId = 0;
  uint16_t deviceId = 0;
};

// The devices under `root`, in address order. A directory whose name is no address or whose
// identifiers cannot be read is left out.
std::vector<PciDevice> listPciDevices(const std::string& root);

// True when a device with the board's vendor and device ids is under `root`. Every program asks
// once, at its start. For the system's own sysfs the kernel's list of devices
// (/proc/bus/pci/devices) answers in one read; elsewhere, or where that list cannot be read, it
// reads one small file per device, and a second only for the board's vendor.
bool boardPresent(const std::string& root);

// Whether the kernel's device list (lines of "BBDF\tVVVVDDDD\t...": bus and function, then the
// vendor and device ids, in hex) names the board; none for a text not in that format.
std::optional<bool> boardInDeviceList(std::string_view list);

// The devices of `devices` with the board's vendor and device ids, in the same order.
std::vector<PciDevice> boardDevices(const std::vector<PciDevice>& devices);

// Reads a small text file whole (sysfs attributes are a line); none when it cannot be read.
std::optional<std::string> readTextFile(const std::string& path);

}  // namespace tessel::platform::pci
