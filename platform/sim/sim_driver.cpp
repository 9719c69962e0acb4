// The simulated board's driver and port space.
#include <atomic>
#include <mutex>

#include "platform/driver.h"
#include "platform/ports.h"
#include "platform/sim/sim_backend.h"
#include "sim/device.h"
#include "sim/machine.h"
#include "sim/port_bus.h"

namespace tessel::platform {
namespace {

class SimulatedDrivers final : public DriverOpener {
 public:
  std::unique_ptr<DriverHandle> open(std::string_view deviceName, std::string* reason) override {
    std::string error;
    std::shared_ptr<sim::Machine> machine = sim::sharedMachine(&error);
    auto device = sim::Device::open(deviceName, machine, &error);
    if (device) {
      remember(std::move(machine));
    } else if (reason != nullptr) {
      *reason = error;
    }
    return device;
  }

  // Counts the changes of the last opened device's machine; 0 while no device was opened.
  uint64_t generation() const { return generation_.load(std::memory_order_acquire); }
  // The machine of the device opened last, and the generation it belongs to.
  std::shared_ptr<sim::Machine> lastMachine(uint64_t& generation) {
    std::lock_guard guard(lock_);
    generation = generation_.load(std::memory_order_relaxed);
    return lastMachine_;
  }

 private:
  void remember(std::shared_ptr<sim::Machine> machine) {
    std::lock_guard guard(lock_);
    if (machine == lastMachine_) return;
    lastMachine_ = std::move(machine);
    generation_.fetch_add(1, std::memory_order_release);
  }

  std::mutex lock_;
  std::shared_ptr<sim::Machine> lastMachine_;
  std::atomic<uint64_t> generation_{0};
};

// Ports reach the machine of the device opened last, so that a program's registers and frame
// memory always belong to the same store, also after `tesselsim init` replaced it and the program
// opened the device again. Before any device is opened they reach the store that is current at
// their first use; a process that starts before any store exists finds one on its next access.
class SimulatedPorts final : public PortSpace {
 public:
  explicit SimulatedPorts(SimulatedDrivers& drivers) : drivers_(drivers) {}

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
    if (drivers_.generation() != seenGeneration_) {
      std::shared_ptr<sim::Machine> machine = drivers_.lastMachine(seenGeneration_);
      if (bus_) {
        bus_->useMachine(std::move(machine));
      } else {
        bus_ = std::make_unique<sim::PortBus>(std::move(machine));
      }
    } else if (!bus_) {
      if (auto machine = sim::sharedMachine()) bus_ = std::make_unique<sim::PortBus>(std::move(machine));
    }
    return bus_ != nullptr;
  }

  SimulatedDrivers& drivers_;
  uint64_t seenGeneration_ = 0;
  std::unique_ptr<sim::PortBus> bus_;
};

SimulatedDrivers& theSimulatedDrivers() {
  static SimulatedDrivers drivers;
  return drivers;
}

}  // namespace

DriverOpener& simulatedDrivers() { return theSimulatedDrivers(); }

PortSpace& simulatedPorts() {
  static SimulatedPorts ports(theSimulatedDrivers());
  return ports;
}

}  // namespace tessel::platform
