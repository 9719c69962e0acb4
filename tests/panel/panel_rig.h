// The panel's tests: a board of a private simulated machine reached through a register port that
// records every write, a library state for the board-control state and the settings file, and a
// private current directory for "tessel.dfn".
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/board_facts.h"
#include "lib/panel/panel_model.h"
#include "lib/panel/register_port.h"
#include "tests/support/sim_fixture.h"

namespace tessel::test {

struct RegisterWrite {
  uint16_t offset;
  uint32_t value;
  int width;
  bool operator==(const RegisterWrite&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const RegisterWrite& w) {
  return out << "{" << w.offset << ", 0x" << std::hex << w.value << std::dec << ", " << w.width << "}";
}

// Registers 0-3 and the look-up-table registers of a simulated board; writes are recorded, the
// look-up-table ones only counted. `dead` makes a board that is not there: reads show all bits
// set (so the field toggle never changes) and writes go nowhere.
class RecordingPort final : public panel::RegisterPort {
 public:
  explicit RecordingPort(sim::Board& board) : board_(board) {}
  std::vector<RegisterWrite> writes;
  int lutWrites = 0;
  uint64_t register0Reads = 0;
  bool dead = false;

  uint8_t read8(uint16_t offset) override {
    if (offset == board::kRegister0) ++register0Reads;
    return dead ? 0xFF : static_cast<uint8_t>(board_.read(offset, 1));
  }
  uint16_t read16(uint16_t offset) override {
    if (offset == board::kRegister0) ++register0Reads;
    return dead ? 0xFFFF : static_cast<uint16_t>(board_.read(offset, 2));
  }
  void write8(uint16_t offset, uint8_t value) override { record(offset, value, 1); }
  void write16(uint16_t offset, uint16_t value) override { record(offset, value, 2); }

  std::vector<RegisterWrite> take() { return std::exchange(writes, {}); }

 private:
  void record(uint16_t offset, uint32_t value, int width) {
    if (offset >= board::kLutAddressRegister) {
      ++lutWrites;
    } else {
      writes.push_back({offset, value, width});
    }
    if (!dead) board_.write(offset, value, width);
  }
  sim::Board& board_;
};

inline sim::MachineConfig boardConfig(uint32_t revision, bool averagingUnit = true, bool extendedUnit = true,
                                      bool writePage = true, bool fullMemory = true) {
  sim::MachineConfig config = SimStore::defaultConfig();
  config.board.revision = revision;
  config.board.averagingUnit = averagingUnit;
  config.board.extendedUnit = extendedUnit;
  config.board.writePage = writePage;
  config.board.fullMemory = fullMemory;
  return config;
}

// Works in the store's directory, so that "tessel.dfn" is the test's own.
class PanelRig {
 public:
  explicit PanelRig(sim::MachineConfig config = boardConfig(5))
      : store(config),
        port(store.machine().board(0)),
        library(Environment{nullptr, nullptr, &platform::systemFiles()}, true),
        oldDir_(std::filesystem::current_path()) {
    std::filesystem::current_path(store.dir());
    library.boardControl.boardRevision = static_cast<int>(config.board.revision);
    library.frame.ioBase = sim::ioBaseOf(0);
  }
  ~PanelRig() { std::filesystem::current_path(oldDir_); }

  void writeSettingsFile(const std::string& text) { std::ofstream(store.dir() + "/tessel.dfn") << text; }
  std::string settingsFile() const {
    std::ifstream in(store.dir() + "/tessel.dfn");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  panel::PanelIdentity identity() const { return {0, sim::physicalBaseOf(0), sim::ioBaseOf(0)}; }
  // A panel opened on the board; the writes of opening are taken from the port unless asked for.
  std::unique_ptr<panel::PanelModel> open(std::vector<RegisterWrite>* openingWrites = nullptr) {
    auto model = std::make_unique<panel::PanelModel>(library, port, identity());
    model->open();
    auto writes = port.take();
    if (openingWrites != nullptr) *openingWrites = writes;
    return model;
  }
  uint32_t registers() { return store.machine().board(0).writtenRegisters(); }
  uint16_t lut(uint32_t i) { return store.machine().board(0).lutEntry(i); }

  SimStore store;
  RecordingPort port;
  LibraryState library;

 private:
  std::filesystem::path oldDir_;
};

}  // namespace tessel::test
