// The port space of the simulated machine: each board's registers at its I/O base and PCI
// configuration mechanism #1 at 0xCF8/0xCFC.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ports.h"
#include "sim/machine.h"

namespace tessel::sim {

class PortBus final : public platform::PortSpace {
 public:
  explicit PortBus(std::shared_ptr<Machine> machine);
  // Decodes ports on `machine` from now on; the configuration address latch stays as it is.
  void useMachine(std::shared_ptr<Machine> machine) { machine_ = std::move(machine); }

  uint8_t in8(uint16_t port) override { return static_cast<uint8_t>(in(port, 1)); }
  uint16_t in16(uint16_t port) override { return static_cast<uint16_t>(in(port, 2)); }
  uint32_t in32(uint16_t port) override { return in(port, 4); }
  void out8(uint16_t port, uint8_t value) override { out(port, value, 1); }
  void out16(uint16_t port, uint16_t value) override { out(port, value, 2); }
  void out32(uint16_t port, uint32_t value) override { out(port, value, 4); }
  // A write of `width` bytes; false when the board refused it (Board::write), which the driver
  // reports as a failed request.
  bool out(uint16_t port, uint32_t value, int width);

  // The configuration dword at `offset` of the device at bus/device (function 0 only).
  uint32_t pciConfig(uint32_t bus, uint32_t device, uint32_t function, uint32_t offset) const;

 private:
  uint32_t in(uint16_t port, int width);
  // The board decoding `port`, with the port's offset from its I/O base.
  Board* boardAt(uint16_t port, uint16_t& offset) const;

  std::shared_ptr<Machine> machine_;
  uint32_t configAddress_ = 0;  // the address latch at 0xCF8, per process as on one processor
};

}  // namespace tessel::sim
