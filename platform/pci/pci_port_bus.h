// The port space of a machine with boards on its PCI bus: each board's registers in its BAR1 range,
// reached through its resource1 file, and PCI configuration mechanism #1 at 0xCF8/0xCFC, answered
// from the `config` files of the devices in PCI domain 0 by bus, device and function.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/pci/pci_board.h"
#include "platform/ports.h"

namespace tessel::platform::pci {

class PciPortBus final : public PortSpace {
 public:
  PciPortBus(std::vector<std::shared_ptr<const PciBoard>> boards, std::vector<PciDevice> devices);
  // Decodes these boards and devices from now on; the configuration address latch stays as it is.
  void use(std::vector<std::shared_ptr<const PciBoard>> boards, std::vector<PciDevice> devices);

  uint8_t in8(uint16_t port) override { return static_cast<uint8_t>(in(port, 1)); }
  uint16_t in16(uint16_t port) override { return static_cast<uint16_t>(in(port, 2)); }
  uint32_t in32(uint16_t port) override { return in(port, 4); }
  void out8(uint16_t port, uint8_t value) override { out(port, value, 1); }
  void out16(uint16_t port, uint16_t value) override { out(port, value, 2); }
  void out32(uint16_t port, uint32_t value) override { out(port, value, 4); }

  // The configuration dword at `offset` of the device at bus/device/function of domain 0, read
  // from its `config` file; all ones where there is no such device or the file cannot be read.
  uint32_t configDword(uint32_t bus, uint32_t device, uint32_t function, uint32_t offset) const;

 private:
  uint32_t in(uint16_t port, int width);
  void out(uint16_t port, uint32_t value, int width);
  const PciBoard* boardAt(uint16_t port, int width) const;

  std::vector<std::shared_ptr<const PciBoard>> boards_;
  std::map<uint32_t, std::string> configFiles_;  // by the configuration address's bus/device/function bits
  uint32_t configAddress_ = 0;                   // the address latch at 0xCF8
};

}  // namespace tessel::platform::pci
