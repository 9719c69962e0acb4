// A private simulated machine per test.
#include "tests/support/sim_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "board/board_facts.h"
#include "lib/core/binding.h"

namespace tessel::test {

sim::MachineConfig SimStore::defaultConfig() {
  sim::MachineConfig config;
  config.clock = sim::ClockMode::Fast;
  return config;
}

SimStore::SimStore(sim::MachineConfig config) {
  std::string pattern = (std::filesystem::temp_directory_path() / "tessel-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  if (const char* old = std::getenv("TESSEL_SIM_DIR")) {
    hadOldDir_ = true;
    oldDir_ = old;
  }
  setenv("TESSEL_SIM_DIR", dir_.c_str(), 1);
  setenv("TESSEL_SIM_CLOCK", "fast", 1);
  std::string error;
  if (!sim::Machine::initialise(dir_, config, error)) throw std::runtime_error(error);
  machine_ = sim::Machine::open(dir_, error);
  if (!machine_) throw std::runtime_error(error);
}

SimStore::~SimStore() {
  machine_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
  if (hadOldDir_) {
    setenv("TESSEL_SIM_DIR", oldDir_.c_str(), 1);
  } else {
    unsetenv("TESSEL_SIM_DIR");
  }
}

void connectInput(SimStore& store, sim::InputKind kind, uint32_t level,
                  const std::vector<uint16_t>* picture) {
  sim::InputRecord input{};
  input.kind = static_cast<uint32_t>(kind);
  input.level = level;
  std::string error;
  if (!store.machine().setInput(0, input, picture, error)) throw std::runtime_error(error);
}

class SimLibrary::Drivers final : public platform::DriverOpener {
 public:
  explicit Drivers(std::shared_ptr<sim::Machine> machine) : machine_(std::move(machine)) {}
  std::unique_ptr<platform::DriverHandle> open(std::string_view name, std::string* reason) override {
    return sim::Device::open(name, machine_, reason);
  }

 private:
  std::shared_ptr<sim::Machine> machine_;
};

SimLibrary::SimLibrary(SimStore& store, bool platformIsNt)
    : drivers_(std::make_unique<Drivers>(store.sharedMachine())),
      ports_(std::make_unique<sim::PortBus>(store.sharedMachine())),
      state_(std::make_unique<LibraryState>(
          Environment{drivers_.get(), ports_.get(), &platform::systemFiles()}, platformIsNt)) {}

SimLibrary::~SimLibrary() {
  if (state_->frame.driverHandle != 0) closeFrame(*state_, state_->frame.memoryBase);
}

intptr_t SimLibrary::bind(int32_t index) {
  uintptr_t base = 0;
  uint16_t io = 0;
  return openFrame(*state_, board::kDeviceId, index, &base, &io);
}

}  // namespace tessel::test
