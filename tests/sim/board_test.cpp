// The simulated board's registers, fields, capture and PCI identity.
#include <gtest/gtest.h>

#include "board/board_facts.h"
#include "sim/port_bus.h"
#include "tests/support/sim_fixture.h"

namespace tessel::test {
namespace {

using namespace tessel::board;

struct ReadBack {
  const char* what;
  void (*configure)(sim::MachineConfig&);
  int reg;
  uint8_t written;
  uint8_t readMask;  // bits compared (register 0's bit 7 is the field toggle)
  uint8_t expected;
};

void fullBoard(sim::MachineConfig&) {}
void noAveraging(sim::MachineConfig& c) {
  c.board.averagingUnit = 0;
  c.board.extendedUnit = 0;
}
void noExtended(sim::MachineConfig& c) { c.board.extendedUnit = 0; }
void noWritePage(sim::MachineConfig& c) { c.board.writePage = 0; }
void halfMemory(sim::MachineConfig& c) { c.board.fullMemory = 0; }

TEST(SimBoard, RegistersReadBackAsTheRegisterMapSays) {
  const ReadBack cases[] = {
      {"register 0 keeps bits 1-6", fullBoard, 0, 0x7E, 0x7F, 0x7E},
      {"register 1 keeps page, burst, precision, camera", fullBoard, 1, 0xD7, 0xFF, 0xD7},
      {"half memory drops the upper page bit", halfMemory, 1, 0x03, 0x03, 0x01},
      {"averaging code reads back", fullBoard, 2, 0x0D, 0xFF, 0x05},
      {"extended probe reads bit 6", fullBoard, 2, 0x40, 0xFF, 0x40},
      {"no extended counts: bit 6 stays 0", noExtended, 2, 0x40, 0xFF, 0x00},
      {"no averaging unit: bit 3 set", noAveraging, 2, 0x09, 0xFF, 0x08},
      {"write page mode with presence bit", fullBoard, 3, 0x0E, 0xFF, 0x0E},
      {"no write page function: bit 3 clear", noWritePage, 3, 0x0E, 0x08, 0x00},
  };
  for (const ReadBack& c : cases) {
    sim::MachineConfig config = SimStore::defaultConfig();
    c.configure(config);
    SimStore store(config);
    store.setReg(c.reg, c.written);
    EXPECT_EQ(store.reg(c.reg) & c.readMask, c.expected) << c.what;
  }
}

TEST(SimBoard, FieldToggleChangesOnItsOwn) {
  SimStore store;
  uint8_t first = store.reg(0) & kFieldToggle;
  int reads = 1;
  while ((store.reg(0) & kFieldToggle) == first && reads < 1000) ++reads;
  EXPECT_LT(reads, 1000);
}

TEST(SimBoard, FieldToggleChangesWithTheRealClock) {
  sim::MachineConfig config = SimStore::defaultConfig();
  config.clock = sim::ClockMode::Real;
  SimStore store(config);
  setenv("TESSEL_SIM_CLOCK", "real", 1);
  std::string error;
  auto machine = sim::Machine::open(store.dir(), error);
  ASSERT_TRUE(machine) << error;
  // The bound the kit polls with: a field change arrives well within it.
  sim::Board& board = machine->board(0);
  uint32_t first = board.read(0, 1) & kFieldToggle;
  int reads = 1;
  while ((board.read(0, 1) & kFieldToggle) == first && reads < 0x100000) ++reads;
  EXPECT_LT(reads, 0x100000);
  setenv("TESSEL_SIM_CLOCK", "fast", 1);
}

TEST(SimBoard, OneShotCaptureEndsOnItsOwnAndContinuousRuns) {
  SimStore store;
  store.setReg(0, 0x12 | kCaptureStart);
  EXPECT_TRUE(store.reg(0) & kCaptureStart);
  int reads = 0;
  while ((store.reg(0) & kCaptureStart) && reads < 1000) ++reads;
  EXPECT_LT(reads, 1000) << "a one-shot capture must end";
  EXPECT_EQ(store.reg(0) & 0x7E, 0x12);

  store.setReg(0, 0x12 | kCaptureStart | kContinuousCapture);
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(store.reg(0) & kCaptureStart);
  store.setReg(0, 0x12);
  EXPECT_FALSE(store.reg(0) & kCaptureStart);
}

TEST(SimBoard, WordAccessCoversTwoRegistersAndTheLookUpTable) {
  SimStore store;
  sim::Board& board = store.machine().board(0);
  board.write(0, 0x915A, 2);
  EXPECT_EQ(board.read(0, 2) & 0xFF7E, 0x915A & 0xFF7E);
  board.write(0, 0x0B0D1234, 4);
  EXPECT_EQ(board.writtenRegisters(), 0x0B0D1234u);

  board.write(kLutAddressRegister, 0x8000 | 700, 2);
  board.write(kLutDataRegister, 1023 - 700, 2);
  EXPECT_EQ(board.lutEntry(700), 1023 - 700);
  EXPECT_EQ(board.lutEntry(699), 699) << "the table starts as the identity";
  EXPECT_EQ(board.read(kLutAddressRegister, 2), 0xFFFFu) << "write-only registers";
}

TEST(SimBoard, OlderBoardsHaveNoLookUpTable) {
  sim::MachineConfig config = SimStore::defaultConfig();
  config.board.revision = 4;
  SimStore store(config);
  sim::Board& board = store.machine().board(0);
  board.write(kLutAddressRegister, 0x8000 | 5, 2);
  board.write(kLutDataRegister, 0, 2);
  EXPECT_EQ(board.lutEntry(5), 5);
}

TEST(SimBoard, PciConfigurationAnswersForEveryBoard) {
  sim::MachineConfig config = SimStore::defaultConfig();
  config.boardCount = 2;
  config.board.revision = 7;
  SimStore store(config);
  sim::PortBus bus(store.sharedMachine());
  for (uint32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    uint32_t bus_ = sim::pciBusOf(i), device = sim::pciDeviceOf(i);
    EXPECT_EQ(bus.pciConfig(bus_, device, 0, 0), kPciIdentity);
    EXPECT_EQ(bus.pciConfig(bus_, device, 0, 8) & 0xFF, 7u);
    EXPECT_EQ(bus.pciConfig(bus_, device, 0, kPciBar0) & ~0xFu, sim::physicalBaseOf(i));
    EXPECT_EQ(bus.pciConfig(bus_, device, 0, kPciBar1), sim::ioBaseOf(i) | 1u);
  }
  EXPECT_EQ(bus.pciConfig(0, 0, 0, 0), 0xFFFFFFFFu) << "an empty slot reads all ones";

  // Through the configuration ports, with bit 0 of the address set as the scan sets it.
  bus.out32(kPciConfigAddressPort, 0x80000001 + sim::pciBusOf(1) * 0x10000 + sim::pciDeviceOf(1) * 0x800);
  EXPECT_EQ(bus.in32(kPciConfigDataPort), kPciIdentity);
  EXPECT_EQ(bus.in8(0x1234), 0xFF) << "nothing decodes an unknown port";
}

}  // namespace
}  // namespace tessel::test
