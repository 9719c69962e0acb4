// A library state over a private simulated machine, counting driver opens and port accesses.
#pragma once

#include "lib/core/library_state.h"
#include "sim/device.h"
#include "sim/port_bus.h"
#include "tests/support/sim_fixture.h"

namespace tessel::test {

class CountingDrivers final : public platform::DriverOpener {
 public:
  explicit CountingDrivers(std::shared_ptr<sim::Machine> machine) : machine_(std::move(machine)) {}
  std::unique_ptr<platform::DriverHandle> open(std::string_view name, std::string* reason) override {
    ++opens;
    lastName = std::string(name);
    return sim::Device::open(name, machine_, reason);
  }
  int opens = 0;
  std::string lastName;

 private:
  std::shared_ptr<sim::Machine> machine_;
};

class CountingPorts final : public platform::PortSpace {
 public:
  explicit CountingPorts(std::shared_ptr<sim::Machine> machine) : bus_(std::move(machine)) {}
  uint8_t in8(uint16_t p) override { return ++accesses, bus_.in8(p); }
  uint16_t in16(uint16_t p) override { return ++accesses, bus_.in16(p); }
  uint32_t in32(uint16_t p) override { return ++accesses, bus_.in32(p); }
  void out8(uint16_t p, uint8_t v) override { ++accesses, bus_.out8(p, v); }
  void out16(uint16_t p, uint16_t v) override { ++accesses, bus_.out16(p, v); }
  void out32(uint16_t p, uint32_t v) override { ++accesses, bus_.out32(p, v); }
  int accesses = 0;

 private:
  sim::PortBus bus_;
};

struct CoreRig {
  explicit CoreRig(bool nt, sim::MachineConfig config = SimStore::defaultConfig())
      : store(config),
        drivers(store.sharedMachine()),
        ports(store.sharedMachine()),
        state(Environment{&drivers, &ports, &platform::systemFiles()}, nt) {}
  ~CoreRig() { platform::closeHandle(state.frame.driverHandle); }
  SimStore store;
  CountingDrivers drivers;
  CountingPorts ports;
  LibraryState state;
};

}  // namespace tessel::test
