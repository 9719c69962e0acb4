// On Linux the driver and the port space are the simulated board's.
#include "platform/driver.h"
#include "platform/ports.h"
#include "sim/device.h"
#include "sim/machine.h"
#include "sim/port_bus.h"

namespace tessel::platform {
namespace {

class SimulatedDrivers final : public DriverOpener {
 public:
  std::unique_ptr<DriverHandle> open(std::string_view deviceName) override {
    std::string error;
    return sim::Device::open(deviceName, sim::sharedMachine(&error), &error);
  }
};

// Ports reach the machine that is current when they are first used; a process that starts
// before any store exists finds one on its next access.
class SimulatedPorts final : public PortSpace {
 public:
  uint8_t in8(uint16_t port) override { return bus() ? bus_->in8(port) : 0xFF; }
  uint16_t in16(uint16_t port) override { return bus() ? bus_->in16(port) : 0xFFFF; }
  uint32_t in32(uint16_t port) override { return bus() ? bus_->in32(port) : 0xFFFFFFFF; }
  void out8(uint16_t port, uint8_t value) override {
    if (bus()) bus_->out8(port, value);
  }
  void out16(uint16_t port, uint16_t value) override {
    if (bus()) bus_->out16(port, value);
  }
  void out32(uint16_t port, uint32_t value) override {
    if (bus()) bus_->out32(port, value);
  }

 private:
  bool bus() {
    if (!bus_) {
      if (auto machine = sim::sharedMachine()) bus_ = std::make_unique<sim::PortBus>(std::move(machine));
    }
    return bus_ != nullptr;
  }
  std::unique_ptr<sim::PortBus> bus_;
};

}  // namespace

DriverOpener& systemDrivers() {
  static SimulatedDrivers drivers;
  return drivers;
}

PortSpace& systemPorts() {
  static SimulatedPorts ports;
  return ports;
}

}  // namespace tessel::platform
