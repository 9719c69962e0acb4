// Writing the model of the PCI devices' sysfs files.
#include "tests/pci/sysfs_model.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tessel::test {
namespace {

namespace fs = std::filesystem;

constexpr int kResourceLines = 13;          // six BARs, the expansion ROM and six SR-IOV BARs
constexpr uint64_t kMemoryFlags = 0x42208;  // size-aligned prefetchable memory, BAR bit 3
constexpr uint64_t kIoFlags = 0x40101;      // size-aligned I/O, BAR bit 0

void writeFile(const fs::path& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string idText(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*x\n", digits, value);
  return text;
}

void putDword(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
}

}  // namespace

SysfsModel::SysfsModel() {
  std::string pattern = (fs::temp_directory_path() / "tessel-sysfs-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary directory");
  root_ = pattern;
  fs::create_directories(fs::path(root_) / "bus/pci/devices");
}

SysfsModel::~SysfsModel() {
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

std::string SysfsModel::directory(const std::string& address) const {
  return root_ + "/bus/pci/devices/" + address;
}

std::string SysfsModel::resourceLine(uint64_t start, uint64_t end, uint64_t flags) {
  char line[64];
  std::snprintf(line, sizeof line, "0x%016llx 0x%016llx 0x%016llx\n", static_cast<unsigned long long>(start),
                static_cast<unsigned long long>(end), static_cast<unsigned long long>(flags));
  return line;
}

std::string SysfsModel::add(const ModelDevice& d) {
  const fs::path dir = directory(d.address);
  fs::remove_all(dir);  // a device added again starts afresh, permissions too
  fs::create_directories(dir);
  writeFile(dir / "vendor", idText(d.vendorId, 4));
  writeFile(dir / "device", idText(d.deviceId, 4));
  writeFile(dir / "revision", idText(d.revision, 2));
  writeFile(dir / "class", idText(d.classCode, 6));

  std::string config(256, '\0');
  putDword(config, 0x00, uint32_t{d.deviceId} << 16 | d.vendorId);
  putDword(config, 0x04, 0x0003);  // I/O and memory decoding on
  putDword(config, 0x08, d.classCode << 8 | d.revision);
  putDword(config, 0x10, static_cast<uint32_t>(d.frameBase) | 0x8);
  putDword(config, 0x14, uint32_t{d.ioBase} | 0x1);
  writeFile(dir / "config", config);

  std::string table = resourceLine(d.frameBase, d.frameBase + d.frameSize - 1, kMemoryFlags) +
                      resourceLine(d.ioBase, d.ioBase + d.ioSize - 1u, kIoFlags);
  for (int i = 2; i < kResourceLines; ++i) table += resourceLine(0, 0, 0);
  writeFile(dir / "resource", table);
  writeFile(dir / "resource0", std::string(d.frameSize, '\0'));
  writeFile(dir / "resource1", std::string(d.ioSize, '\0'));
  return dir.string();
}

void SysfsModel::write(const std::string& address, const std::string& file, const std::string& contents) {
  writeFile(fs::path(directory(address)) / file, contents);
}

void SysfsModel::remove(const std::string& address, const std::string& file) {
  fs::remove(fs::path(directory(address)) / file);
}

std::vector<uint8_t> SysfsModel::frame(const std::string& address, size_t offset, size_t length) const {
  std::ifstream in(directory(address) + "/resource0", std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  std::vector<uint8_t> bytes(length);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

std::vector<uint8_t> SysfsModel::ports(const std::string& address) const {
  std::ifstream in(directory(address) + "/resource1", std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void SysfsModel::setPort(const std::string& address, uint16_t offset, uint8_t value) {
  std::fstream file(directory(address) + "/resource1", std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(offset);
  file.put(static_cast<char>(value));
  if (!file) throw std::runtime_error("cannot write the ports of " + address);
}

}  // namespace tessel::test
