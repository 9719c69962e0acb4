// The backend for real boards: the driver and the port space made of the boards found under a
// sysfs root, with no kernel module of the kit's own.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/driver.h"
#include "platform/pci/pci_board.h"
#include "platform/pci/pci_port_bus.h"
#include "platform/ports.h"

namespace tessel::platform::pci {

// Opening the driver finds the boards anew (in address order) and opens every board's files, so
// that one the user may not use fails the open with why, rather than showing up as no board.
// With no board at all the driver opens and every board index is missing.
class PciDrivers final : public DriverOpener {
 public:
  explicit PciDrivers(std::string root) : root_(std::move(root)) {}
  std::unique_ptr<DriverHandle> open(std::string_view deviceName, std::string* reason = nullptr) override;

  const std::string& root() const { return root_; }
  // Counts the devices opened; 0 before the first.
  uint64_t generation() const { return generation_.load(std::memory_order_acquire); }
  // The boards and devices the device opened last found, and the generation they belong to.
  void lastFound(std::vector<std::shared_ptr<const PciBoard>>& boards, std::vector<PciDevice>& devices,
                 uint64_t& generation);

 private:
  std::string root_;
  std::mutex lock_;
  std::vector<std::shared_ptr<const PciBoard>> lastBoards_;
  std::vector<PciDevice> lastDevices_;
  std::atomic<uint64_t> generation_{0};
};

// The port space of the direct path: the boards of the device opened last, or, before any device
// was opened, the boards whose files open at the first access (the others decode nothing).
class PciPorts final : public PortSpace {
 public:
  explicit PciPorts(PciDrivers& drivers) : drivers_(drivers) {}

  uint8_t in8(uint16_t port) override { return bus().in8(port); }
  uint16_t in16(uint16_t port) override { return bus().in16(port); }
  uint32_t in32(uint16_t port) override { return bus().in32(port); }
  void out8(uint16_t port, uint8_t value) override { bus().out8(port, value); }
  void out16(uint16_t port, uint16_t value) override { bus().out16(port, value); }
  void out32(uint16_t port, uint32_t value) override { bus().out32(port, value); }

 private:
  PciPortBus& bus();

  PciDrivers& drivers_;
  uint64_t seenGeneration_ = 0;
  std::unique_ptr<PciPortBus> bus_;
};

// The boards among `devices`, in their order, with their files opened; those whose files cannot be
// opened are left out, and the first one's reason goes to `firstFailure` when asked.
std::vector<std::shared_ptr<const PciBoard>> openBoards(const std::vector<PciDevice>& devices,
                                                        std::string* firstFailure = nullptr);

}  // namespace tessel::platform::pci
