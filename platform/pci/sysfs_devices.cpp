// Reading the PCI device directories of sysfs.
#include "platform/pci/sysfs_devices.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "board/board_facts.h"

namespace tessel::platform::pci {
namespace {

constexpr size_t kMaxTextFile = 64 * 1024;  // a sysfs attribute is at most a page; the cap only guards

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Exactly `digits` hex digits (any count from 1 when `digits` is 0) at the front of `text`,
// which is advanced past them.
std::optional<uint64_t> takeHex(std::string_view& text, size_t digits) {
  size_t n = 0;
  uint64_t value = 0;
  while (n < text.size() && hexDigit(text[n]) >= 0 && (digits == 0 || n < digits)) {
    if (n == 16) return std::nullopt;  // more than 64 bits
    value = value << 4 | static_cast<uint64_t>(hexDigit(text[n]));
    ++n;
  }
  if (n == 0 || (digits != 0 && n != digits)) return std::nullopt;
  text.remove_prefix(n);
  return value;
}

bool take(std::string_view& text, std::string_view expected) {
  if (!text.starts_with(expected)) return false;
  text.remove_prefix(expected.size());
  return true;
}

// An identifier attribute's text ("0x1d7a\n").
std::optional<uint16_t> parseId(std::string_view rest) {
  if (!take(rest, "0x")) return std::nullopt;
  std::optional<uint64_t> value = takeHex(rest, 0);
  if (!value || *value > 0xFFFF || (!rest.empty() && rest != "\n")) return std::nullopt;
  return static_cast<uint16_t>(*value);
}

// An identifier attribute relative to an open directory, in one read: the attribute is a short
// line, which one read gives whole.
std::optional<uint16_t> readIdAt(int directory, const std::string& path) {
  int fd = ::openat(directory, path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  char text[32];
  ssize_t n = ::read(fd, text, sizeof text);
  ::close(fd);
  if (n <= 0 || static_cast<size_t>(n) == sizeof text) return std::nullopt;
  return parseId(std::string_view(text, static_cast<size_t>(n)));
}

}  // namespace

std::string sysfsRoot() {
  const char* root = std::getenv("TESSEL_SYSFS");
  return root != nullptr && *root != '\0' ? root : "/sys";
}

std::optional<PciAddress> PciAddress::parse(std::string_view name) {
  PciAddress a;
  std::optional<uint64_t> domain = takeHex(name, 0);
  if (!domain || *domain > 0xFFFFFFFF || !take(name, ":")) return std::nullopt;
  std::optional<uint64_t> bus = takeHex(name, 2);
  if (!bus || !take(name, ":")) return std::nullopt;
  std::optional<uint64_t> device = takeHex(name, 2);
  if (!device || *device > 31 || !take(name, ".")) return std::nullopt;
  std::optional<uint64_t> function = takeHex(name, 1);
  if (!function || *function > 7 || !name.empty()) return std::nullopt;
  a.domain = static_cast<uint32_t>(*domain);
  a.bus = static_cast<uint32_t>(*bus);
  a.device = static_cast<uint32_t>(*device);
  a.function = static_cast<uint32_t>(*function);
  return a;
}

std::string PciAddress::text() const {
  char name[32];
  std::snprintf(name, sizeof name, "%04x:%02x:%02x.%x", domain, bus, device, function);
  return name;
}

std::vector<ResourceRange> parseResourceTable(std::string_view text) {
  // Every number has its 16 digits and every line its line feed: a table cut anywhere, also
  // inside a number, ends before the line it cut.
  std::vector<ResourceRange> ranges;
  while (!text.empty()) {
    std::string_view line = text;
    ResourceRange r;
    std::optional<uint64_t> start, end, flags;
    if (!take(line, "0x") || !(start = takeHex(line, 16)) || !take(line, " 0x") ||
        !(end = takeHex(line, 16)) || !take(line, " 0x") || !(flags = takeHex(line, 16)) || !take(line, "\n"))
      break;
    r.start = *start;
    r.end = *end;
    r.flags = *flags;
    ranges.push_back(r);
    text = line;
  }
  return ranges;
}

std::optional<std::string> readTextFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  bool ok = true;
  while (text.size() < kMaxTextFile) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  return text;
}

std::vector<PciDevice> listPciDevices(const std::string& root) {
  std::vector<PciDevice> devices;
  const std::string base = root + "/bus/pci/devices";
  DIR* dir = ::opendir(base.c_str());
  if (dir == nullptr) return devices;
  while (dirent* entry = ::readdir(dir)) {
    std::optional<PciAddress> address = PciAddress::parse(entry->d_name);
    if (!address) continue;
    const std::string name = entry->d_name;
    std::optional<uint16_t> vendor = readIdAt(::dirfd(dir), name + "/vendor");
    std::optional<uint16_t> id = vendor ? readIdAt(::dirfd(dir), name + "/device") : std::nullopt;
    if (!id) continue;
    devices.push_back({*address, base + "/" + name, *vendor, *id});
  }
  ::closedir(dir);
  std::sort(devices.begin(), devices.end(),
            [](const PciDevice& a, const PciDevice& b) { return a.address < b.address; });
  return devices;
}

std::optional<bool> boardInDeviceList(std::string_view list) {
  bool found = false;
  size_t lines = 0;
  while (!list.empty()) {
    const size_t end = list.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // cut short: no line is half read
    std::string_view line = list.substr(0, end);
    list.remove_prefix(end + 1);
    std::optional<uint64_t> ids;
    if (!takeHex(line, 4) || !take(line, "\t") || !(ids = takeHex(line, 8)) || !take(line, "\t"))
      return std::nullopt;
    ++lines;
    found = found || (*ids >> 16 == board::kVendorId && (*ids & 0xFFFF) == board::kDeviceId);
  }
  if (lines == 0) return std::nullopt;
  return found;
}

bool boardPresent(const std::string& root) {
  // The system's own devices are all listed, with their ids, in one file of /proc: one read
  // instead of a file per device, which at every program's start cost more than the rest of it.
  if (root == "/sys") {
    if (const std::optional<std::string> list = readTextFile("/proc/bus/pci/devices"))
      if (const std::optional<bool> found = boardInDeviceList(*list)) return *found;
  }
  DIR* dir = ::opendir((root + "/bus/pci/devices").c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (dirent* entry = ::readdir(dir)) {
    if (!PciAddress::parse(entry->d_name)) continue;
    const std::string name = entry->d_name;
    if (readIdAt(::dirfd(dir), name + "/vendor") == board::kVendorId &&
        readIdAt(::dirfd(dir), name + "/device") == board::kDeviceId) {
      found = true;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

std::vector<PciDevice> boardDevices(const std::vector<PciDevice>& devices) {
  std::vector<PciDevice> boards;
  for (const PciDevice& d : devices)
    if (d.vendorId == board::kVendorId && d.deviceId == board::kDeviceId) boards.push_back(d);
  return boards;
}

}  // namespace tessel::platform::pci
