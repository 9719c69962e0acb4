// Decoding port accesses to the boards and to PCI configuration space.
#include "sim/port_bus.h"

#include "board/board_facts.h"

namespace tessel::sim {

using namespace tessel::board;

PortBus::PortBus(std::shared_ptr<Machine> machine) : machine_(std::move(machine)) {}

Board* PortBus::boardAt(uint16_t port, uint16_t& offset) const {
  // A board that left the bus decodes nothing.
  if (!machine_ || machine_->faultOn(Fault::BoardRemoved)) return nullptr;
  for (uint32_t i = 0; i < machine_->boardCount(); ++i) {
    uint16_t base = ioBaseOf(i);
    if (port >= base && port < base + kPortRange) {
      offset = static_cast<uint16_t>(port - base);
      return &machine_->board(i);
    }
  }
  return nullptr;
}

uint32_t PortBus::pciConfig(uint32_t bus, uint32_t device, uint32_t function, uint32_t offset) const {
  if (!machine_ || function != 0 || machine_->faultOn(Fault::BoardRemoved)) return 0xFFFFFFFF;
  for (uint32_t i = 0; i < machine_->boardCount(); ++i) {
    if (pciBusOf(i) != bus || pciDeviceOf(i) != device) continue;
    const uint8_t* config = machine_->board(i).pciConfig();
    uint32_t at = offset & 0xFC;
    return config[at] | config[at + 1] << 8 | config[at + 2] << 16 | uint32_t{config[at + 3]} << 24;
  }
  return 0xFFFFFFFF;
}

uint32_t PortBus::in(uint16_t port, int width) {
  if (machine_) machine_->noticeRemoval();
  if (port >= kPciConfigAddressPort && port < kPciConfigAddressPort + 4) {
    return configAddress_ >> (8 * (port - kPciConfigAddressPort));
  }
  if (port >= kPciConfigDataPort && port < kPciConfigDataPort + 4) {
    if ((configAddress_ & 0x80000000u) == 0) return 0xFFFFFFFF;
    uint32_t dword = pciConfig((configAddress_ >> 16) & 0xFF, (configAddress_ >> 11) & 0x1F,
                               (configAddress_ >> 8) & 0x7, configAddress_ & 0xFC);
    return dword >> (8 * (port - kPciConfigDataPort));
  }
  uint16_t offset = 0;
  if (Board* board = boardAt(port, offset)) return board->read(offset, width);
  return 0xFFFFFFFF;  // nothing decodes this port
}

bool PortBus::out(uint16_t port, uint32_t value, int width) {
  if (machine_) machine_->noticeRemoval();
  if (port == kPciConfigAddressPort && width == 4) {
    configAddress_ = value;
    return true;
  }
  uint16_t offset = 0;
  if (Board* board = boardAt(port, offset)) return board->write(offset, value, width);
  return true;  // a write nobody decodes goes nowhere, as on a bus
}

}  // namespace tessel::sim
