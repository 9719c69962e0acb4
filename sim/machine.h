// The simulated machine: its boards, opened from the per-user store shared between processes.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/board.h"
#include "sim/faults.h"
#include "sim/store_layout.h"

namespace tessel::sim {

struct MachineConfig {
  uint32_t boardCount = 1;
  BoardConfig board;  // the same units on every board
  ClockMode clock = ClockMode::Real;
};

// The store directory: $TESSEL_SIM_DIR, else $XDG_RUNTIME_DIR/tessel-sim, else
// /tmp/tessel-sim-<uid>.
std::string storeDirectory();

class Machine {
 public:
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Opens the store in `directory`, making the default machine when there is none yet.
  // Null with a message in `error` when the directory or the store cannot be used. Files a
  // killed `initialise` left are removed.
  static std::unique_ptr<Machine> open(const std::string& directory, std::string& error);
  // Replaces the store in `directory` with a fresh machine, its files allocated in full. Programs
  // that have the old store open keep working on it until they open the store again. On failure
  // (a store that does not fit, among others) no store is left in the directory.
  static bool initialise(const std::string& directory, const MachineConfig& config, std::string& error);

  const std::string& directory() const { return directory_; }
  uint32_t boardCount() const { return static_cast<uint32_t>(boards_.size()); }
  Board& board(uint32_t index) { return *boards_[index]; }
  ClockMode clock() const { return clock_; }
  // True when `info` (stat of the machine file) describes the store this machine was opened on.
  bool isStoreFile(const struct stat& info) const;
  bool plugged() const;
  // Connects board `index` to another video input; a picture input also gives its 512 x 640
  // levels, which are kept in the store. False with a message when they cannot be kept.
  bool setInput(uint32_t index, const InputRecord& input, const std::vector<uint16_t>* picture,
                std::string& error);
  void setPlugged(bool plugged);

  // Failures on purpose (sim/faults.h), shared by every process on the store.
  uint32_t faults() const;
  bool faultOn(Fault fault) const { return (faults() & static_cast<uint32_t>(fault)) != 0; }
  // Switching BoardRemoved on counts a removal: devices opened before it are dead for good.
  void setFault(Fault fault, bool on);
  uint32_t refusePeriod() const;
  // 0: no refusals; N: every Nth request from now on.
  void setRefusePeriod(uint32_t period);
  // Counts one request to the driver; true when the driver refuses it.
  bool refusesRequest();
  // How many times the boards left the bus.
  uint32_t removals() const;
  // Called at every access this process makes: once the boards have left the bus, the windows
  // this machine mapped before read all ones and keep no write, as memory of a board that is gone.
  void noticeRemoval();

  // A new mapping of board `index`'s 2 MB frame memory, as the driver maps a window for a
  // program; null on failure. Windows stay mapped until unmapWindow or the end of the process.
  uint8_t* mapWindow(uint32_t index);
  // Releases a window made by mapWindow of any machine of this process; false for any other address.
  static bool unmapWindow(uintptr_t address);
  // Maps writable at once the part of [address, address + length) that lies in a window of this
  // process still following its board, 64 KB at a time and each 64 KB once, so that a bulk write
  // does not take a page fault for each page. Any other range is left alone.
  static void prepareWindowWrite(uintptr_t address, size_t length);

 private:
  Machine() = default;

  std::string directory_;
  MachineRecord* machine_ = nullptr;
  ClockMode clock_ = ClockMode::Real;
  std::atomic<uint32_t> removalsSeen_{0};
  dev_t storeDevice_ = 0;
  ino_t storeInode_ = 0;
  int captureLockFd_ = -1;
  std::vector<int> boardFds_;
  // Each board file is mapped in two parts: its record and its frame memory.
  std::vector<uint8_t*> recordMaps_;
  std::vector<uint8_t*> frameMaps_;
  std::vector<std::unique_ptr<Board>> boards_;
};

// The machine of this process's store, opened on first use and kept for the process; null with a
// message when the store cannot be used (a later call tries again).
std::shared_ptr<Machine> sharedMachine(std::string* error = nullptr);

}  // namespace tessel::sim
