// A private simulated machine per test.
#include "tests/support/sim_fixture.h"

#include <algorithm>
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

// The simulated device, with every bulk write it is told of kept for the test.
class SimLibrary::Drivers final : public platform::DriverOpener {
 public:
  Drivers(std::shared_ptr<sim::Machine> machine, std::vector<WriteAnnouncement>& announced)
      : machine_(std::move(machine)), announced_(announced) {}
  std::unique_ptr<platform::DriverHandle> open(std::string_view name, std::string* reason) override {
    std::unique_ptr<sim::Device> device = sim::Device::open(name, machine_, reason);
    if (!device) return nullptr;
    return std::make_unique<RecordingDevice>(std::move(device), announced_);
  }

 private:
  class RecordingDevice final : public platform::DriverHandle {
   public:
    RecordingDevice(std::unique_ptr<sim::Device> device, std::vector<WriteAnnouncement>& announced)
        : device_(std::move(device)), announced_(announced) {}
    bool ioControl(uint32_t code, platform::DriverRequest& block, uint32_t inBytes) override {
      return device_->ioControl(code, block, inBytes);
    }
    void prepareFrameWrite(uintptr_t address, size_t length) override {
      announced_.push_back({address, length});
      device_->prepareFrameWrite(address, length);
    }

   private:
    std::unique_ptr<sim::Device> device_;
    std::vector<WriteAnnouncement>& announced_;
  };

  std::shared_ptr<sim::Machine> machine_;
  std::vector<WriteAnnouncement>& announced_;
};

SimLibrary::SimLibrary(SimStore& store, bool platformIsNt)
    : drivers_(std::make_unique<Drivers>(store.sharedMachine(), announced_)),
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

size_t SimLibrary::unannouncedChanges(const std::vector<uint8_t>& before, const uint8_t* window) const {
  // Where the library sees the window: the base it bound, less the access page's offset.
  const LibraryState& s = *state_;
  const uintptr_t start = s.mappedWindow != 0 ? s.mappedWindow : s.frame.memoryBase;
  size_t count = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i] == window[i]) continue;
    const uintptr_t address = start + i;
    count += std::none_of(announced_.begin(), announced_.end(), [address](const WriteAnnouncement& a) {
      return address >= a.address && address - a.address < a.length;
    });
  }
  return count;
}

}  // namespace tessel::test
