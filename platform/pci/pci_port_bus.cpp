// Decoding port accesses to the boards' ports and to PCI configuration space.
#include "platform/pci/pci_port_bus.h"

#include <fcntl.h>
#include <unistd.h>

#include "board/board_facts.h"

namespace tessel::platform::pci {
namespace {

// The bus/device/function bits of a configuration address (bits 8-23).
uint32_t functionKey(uint32_t bus, uint32_t device, uint32_t function) {
  return (bus & 0xFF) << 16 | (device & 0x1F) << 11 | (function & 0x7) << 8;
}

}  // namespace

PciPortBus::PciPortBus(std::vector<std::shared_ptr<const PciBoard>> boards, std::vector<PciDevice> devices) {
  use(std::move(boards), std::move(devices));
}

void PciPortBus::use(std::vector<std::shared_ptr<const PciBoard>> boards, std::vector<PciDevice> devices) {
  boards_ = std::move(boards);
  configFiles_.clear();
  // Mechanism #1 has no domain: it reaches the devices of domain 0 only.
  for (const PciDevice& d : devices)
    if (d.address.domain == 0)
      configFiles_[functionKey(d.address.bus, d.address.device, d.address.function)] =
          d.directory + "/config";
}

uint32_t PciPortBus::configDword(uint32_t bus, uint32_t device, uint32_t function, uint32_t offset) const {
  for (const auto& board : boards_) {
    const PciAddress& a = board->address();
    if (a.domain == 0 && a.bus == bus && a.device == device && a.function == function)
      return board->readConfig(offset);
  }
  auto found = configFiles_.find(functionKey(bus, device, function));
  if (found == configFiles_.end()) return 0xFFFFFFFF;
  int fd = ::open(found->second.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0xFFFFFFFF;
  uint8_t bytes[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  ssize_t got = ::pread(fd, bytes, sizeof bytes, static_cast<off_t>(offset & 0xFC));
  ::close(fd);
  if (got < 0) return 0xFFFFFFFF;
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t{bytes[3]} << 24;
}

const PciBoard* PciPortBus::boardAt(uint16_t port, int width) const {
  for (const auto& board : boards_)
    if (board->decodes(port, width)) return board.get();
  return nullptr;
}

uint32_t PciPortBus::in(uint16_t port, int width) {
  if (port >= board::kPciConfigAddressPort && port < board::kPciConfigAddressPort + 4)
    return configAddress_ >> (8 * (port - board::kPciConfigAddressPort));
  if (port >= board::kPciConfigDataPort && port < board::kPciConfigDataPort + 4) {
    if ((configAddress_ & 0x80000000u) == 0) return 0xFFFFFFFF;
    uint32_t dword = configDword((configAddress_ >> 16) & 0xFF, (configAddress_ >> 11) & 0x1F,
                                 (configAddress_ >> 8) & 0x7, configAddress_ & 0xFC);
    return dword >> (8 * (port - board::kPciConfigDataPort));
  }
  if (const PciBoard* board = boardAt(port, width)) return board->readPort(port, width);
  return 0xFFFFFFFF;  // nothing decodes this port
}

void PciPortBus::out(uint16_t port, uint32_t value, int width) {
  if (port == board::kPciConfigAddressPort && width == 4) {
    configAddress_ = value;
    return;
  }
  // Writes to configuration space are not passed on: the kit never writes it, and a device's
  // configuration is the kernel's to change.
  if (port >= board::kPciConfigDataPort && port < board::kPciConfigDataPort + 4) return;
  if (const PciBoard* board = boardAt(port, width)) board->writePort(port, value, width);
}

}  // namespace tessel::platform::pci
