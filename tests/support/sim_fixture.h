// Test support: a private simulated machine per test, and a library state wired to it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lib/core/library_state.h"
#include "sim/device.h"
#include "sim/machine.h"
#include "sim/port_bus.h"

namespace tessel::test {

// A fresh store in a temporary directory, with the fast clock so that no test waits on video
// time. It becomes the store of this process and of the programs it starts (TESSEL_SIM_DIR),
// and is removed at the end.
class SimStore {
 public:
  explicit SimStore(sim::MachineConfig config = defaultConfig());
  ~SimStore();
  SimStore(const SimStore&) = delete;
  SimStore& operator=(const SimStore&) = delete;

  static sim::MachineConfig defaultConfig();
  const std::string& dir() const { return dir_; }
  sim::Machine& machine() { return *machine_; }
  std::shared_ptr<sim::Machine> sharedMachine() { return machine_; }
  // Board 0's frame memory and registers, seen directly.
  uint8_t* frame(uint32_t board = 0) { return machine_->board(board).frameMemory(); }
  uint8_t reg(int n, uint32_t board = 0) { return static_cast<uint8_t>(machine_->board(board).read(n, 1)); }
  void setReg(int n, uint8_t value, uint32_t board = 0) { machine_->board(board).write(n, value, 1); }

 private:
  std::string dir_;
  std::string oldDir_;
  bool hadOldDir_ = false;
  std::shared_ptr<sim::Machine> machine_;
};

// Connects board 0 to another video input (a picture input also gives its levels); throws, as
// SimStore does, when the store cannot keep it.
void connectInput(SimStore& store, sim::InputKind kind, uint32_t level = 0,
                  const std::vector<uint16_t>* picture = nullptr);

// A bulk write of frame memory that the library announced to the driver.
struct WriteAnnouncement {
  uintptr_t address = 0;
  size_t length = 0;
};

// A LibraryState of its own (not the process's), reaching the store's machine through its own
// device and port space, on the path chosen. The device keeps what the library announces.
class SimLibrary {
 public:
  SimLibrary(SimStore& store, bool platformIsNt);
  ~SimLibrary();
  LibraryState& state() { return *state_; }
  // Binds board `index` with frmOpen's logic; returns the handle.
  intptr_t bind(int32_t index = 0);
  const std::vector<WriteAnnouncement>& announcedWrites() const { return announced_; }
  void forgetAnnouncements() { announced_.clear(); }
  // Bytes of the window that differ from `before` (a snapshot of the whole window) and lie in no
  // announced write.
  size_t unannouncedChanges(const std::vector<uint8_t>& before, const uint8_t* window) const;

 private:
  class Drivers;
  std::vector<WriteAnnouncement> announced_;
  std::unique_ptr<Drivers> drivers_;
  std::unique_ptr<sim::PortBus> ports_;
  std::unique_ptr<LibraryState> state_;
};

}  // namespace tessel::test
