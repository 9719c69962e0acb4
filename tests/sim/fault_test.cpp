// Failures on purpose: what the board, the driver and frame memory do under each fault, on both
// port paths, and that the library's own accesses stay bounded and inside frame memory.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "board/board_facts.h"
#include "lib/core/binding.h"
#include "lib/core/port_access.h"
#include "sim/device.h"
#include "sim/faults.h"
#include "tests/support/sim_fixture.h"

namespace tessel::test {
namespace {

using namespace tessel::board;
using sim::Fault;

// The poll bound of the kit: register-0 reads per awaited field.
constexpr uint32_t kPollReads = 0x100000;

// Register-0 reads until the field toggle changes, at most `bound`.
uint32_t readsUntilToggle(SimStore& store, uint32_t bound) {
  uint8_t first = store.reg(0) & kFieldToggle;
  uint32_t reads = 0;
  while (reads < bound && (store.reg(0) & kFieldToggle) == first) ++reads;
  return reads;
}

TEST(SimFaults, RegisterFaultsChangeWhatTheBoardAnswersAndEndWhenSwitchedOff) {
  struct Case {
    Fault fault;
    int reg;
    uint8_t written;
    uint8_t mask;
    uint8_t healthy;  // as the full board answers
    uint8_t faulty;
  };
  const Case cases[] = {
      {Fault::CaptureStuck, 0, 0x00, kCaptureStart, 0x00, kCaptureStart},
      {Fault::AveragingUnitLost, 2, 0x45, 0xFF, 0x45, kNoAveragingUnit},
      {Fault::WritePageLost, 3, 0x0D, 0xFF, 0x0D, 0x00},
  };
  for (const Case& c : cases) {
    SimStore store;
    store.setReg(c.reg, c.written);
    ASSERT_EQ(store.reg(c.reg) & c.mask, c.healthy) << c.reg;
    store.machine().setFault(c.fault, true);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(store.reg(c.reg) & c.mask, c.faulty) << c.reg << " read " << i;
    store.machine().setFault(c.fault, false);
    EXPECT_EQ(store.reg(c.reg) & c.mask, c.healthy) << c.reg;
  }
}

TEST(SimFaults, AStuckCaptureNeverEndsWhileFieldsGoOn) {
  SimStore store;
  store.machine().setFault(Fault::CaptureStuck, true);
  store.setReg(0, kCaptureStart);
  for (int field = 0; field < 100; ++field) ASSERT_LT(readsUntilToggle(store, kPollReads), kPollReads);
  EXPECT_NE(store.reg(0) & kCaptureStart, 0);
  store.machine().setFault(Fault::CaptureStuck, false);
  EXPECT_EQ(store.reg(0) & kCaptureStart, 0) << "the one-shot capture started long ago has ended";
}

TEST(SimFaults, AStoppedFieldToggleOutlastsThePollBoundOnBothClocks) {
  for (const char* clock : {"fast", "real"}) {
    SimStore store;
    setenv("TESSEL_SIM_CLOCK", clock, 1);
    std::string error;
    auto machine = sim::Machine::open(store.dir(), error);
    ASSERT_TRUE(machine) << error;
    machine->setFault(Fault::FieldStopped, true);
    sim::Board& board = machine->board(0);
    uint32_t reads = 0;
    while (reads < kPollReads && (board.read(0, 1) & kFieldToggle) == 0) ++reads;
    EXPECT_EQ(reads, kPollReads) << clock;
    machine->setFault(Fault::FieldStopped, false);
    reads = 0;
    uint8_t first = board.read(0, 1) & kFieldToggle;
    while (reads < kPollReads && (board.read(0, 1) & kFieldToggle) == first) ++reads;
    EXPECT_LT(reads, kPollReads) << clock << ": the toggle runs again";
  }
  setenv("TESSEL_SIM_CLOCK", "fast", 1);
}

// One register-0 read through the driver; false when the driver refused it.
bool readThroughDriver(platform::DriverHandle& device) {
  platform::DriverRequest block;
  block.args[0] = sim::ioBaseOf(0);
  return device.ioControl(kInPort8, block, 8);
}

TEST(SimFaults, TheDriverRefusesEveryNthRequestCountedAcrossItsHandles) {
  SimStore store;
  std::string error;
  auto first = sim::Device::open(kNtDeviceName, store.sharedMachine(), &error);
  auto second = sim::Device::open(kNtDeviceName, store.sharedMachine(), &error);
  ASSERT_TRUE(first && second) << error;

  store.machine().setRefusePeriod(3);
  std::string pattern;
  for (int i = 0; i < 9; ++i) pattern += readThroughDriver(i % 2 ? *second : *first) ? '+' : '-';
  EXPECT_EQ(pattern, "++-++-++-");

  store.machine().setRefusePeriod(1);
  platform::DriverRequest block;
  block.reply = 0x1234;
  block.args[0] = sim::ioBaseOf(0);
  EXPECT_FALSE(first->ioControl(kInPort8, block, 8));
  EXPECT_EQ(block.reply, 0x1234u) << "a refused request leaves the reply alone";
  EXPECT_TRUE(sim::Device::open(kNtDeviceName, store.sharedMachine(), &error))
      << "a refusing driver still opens";

  store.machine().setRefusePeriod(0);
  EXPECT_TRUE(readThroughDriver(*first));
}

class RemovedBoard : public ::testing::TestWithParam<bool> {};

// A program bound on either path when the boards leave the bus: registers read all ones, frame
// memory reads all ones and its writes reach nothing, the device stays dead when the board comes
// back, and a program that binds anew finds the board as it was.
TEST_P(RemovedBoard, ProgramsHoldingTheDeviceSeeWhatTheBusGives) {
  const bool nt = GetParam();
  SimStore store;
  store.setReg(1, 0x01);  // access page 1
  std::memset(store.frame(), 0x5A, kWindowSize);
  SimLibrary program(store, nt);
  ASSERT_NE(program.bind(), 0);
  LibraryState& s = program.state();
  const uintptr_t window = s.mappedWindow;
  ASSERT_NE(window, 0u);
  auto* memory = reinterpret_cast<volatile uint8_t*>(window);
  ASSERT_EQ(readRegister(s, 1), 0x01);

  store.machine().setFault(Fault::BoardRemoved, true);
  for (int reg = 0; reg < 4; ++reg) EXPECT_EQ(readRegister(s, reg), 0xFF) << reg;
  EXPECT_EQ(inDword(s), 0xFFFFFFFFu);
  EXPECT_EQ(readPciConfigDirect(s, 0, 0, kDeviceId), 0xFFFFFFFFu);
  EXPECT_EQ(memory[0], 0xFF);
  EXPECT_EQ(memory[kWindowSize - 1], 0xFF);
  memory[100] = 0x11;
  outRegister(s, 1, 0x02);
  EXPECT_EQ(store.frame()[100], 0x5A) << "a write after the removal reaches no board";
  std::string error;
  EXPECT_FALSE(sim::Device::open(nt ? kNtDeviceName : kVxdDeviceName, store.sharedMachine(), &error));
  EXPECT_NE(error.find("board-removed"), std::string::npos) << error;

  store.machine().setFault(Fault::BoardRemoved, false);
  EXPECT_EQ(memory[0], 0xFF) << "the old window belonged to the board that left";
  if (nt) {
    EXPECT_EQ(readRegister(s, 1), 0xFF) << "the device opened before stays dead";
  }
  SimLibrary again(store, nt);
  ASSERT_NE(again.bind(), 0);
  EXPECT_EQ(readRegister(again.state(), 1), 0x01) << "the register write after the removal was lost";
  EXPECT_EQ(reinterpret_cast<uint8_t*>(again.state().mappedWindow)[100], 0x5A);
  EXPECT_EQ(closeFrame(s, window), 1) << "the dead device can still be closed";
}

// A board off the bus captures nothing: whoever brings a running capture up to date (the engine or
// a program that reads the board), frame memory keeps what it held, and the capture writes again
// once the board is back.
TEST(SimFaults, ABoardOffTheBusCapturesNothing) {
  SimStore store;
  sim::Board& board = store.machine().board(0);
  auto runFields = [&](uint32_t fields) {
    for (uint32_t i = 0; i < fields * sim::kFastReadsPerField; ++i) store.reg(0);
    board.advanceCapture();  // the engine's step
  };
  connectInput(store, sim::InputKind::Flat, 400);
  store.setReg(0, kCaptureStart | kContinuousCapture);
  runFields(4);
  ASSERT_EQ(store.frame()[0], 400 >> 2);

  store.machine().setFault(Fault::BoardRemoved, true);
  connectInput(store, sim::InputKind::Flat, 800);
  const uint32_t writtenBefore = board.capture().written;
  std::vector<uint8_t> before(store.frame(), store.frame() + kWindowSize);
  runFields(16);
  EXPECT_GT(board.capture().written, writtenBefore) << "the capture was brought up to date";
  EXPECT_EQ(std::memcmp(before.data(), store.frame(), kWindowSize), 0) << "and wrote nothing";

  store.machine().setFault(Fault::BoardRemoved, false);
  runFields(4);
  EXPECT_EQ(store.frame()[0], 800 >> 2) << "the board is back";
}

INSTANTIATE_TEST_SUITE_P(BothPaths, RemovedBoard, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "NtPath" : "NinexPath"; });

// The tests above rely on an access outside frame memory faulting at once: windows lie between
// guards.
TEST(SimFaultsDeathTest, AnAccessJustOutsideAWindowFaults) {
  SimStore store;
  uint8_t* window = store.machine().mapWindow(0);
  ASSERT_NE(window, nullptr);
  window[0] = 1;
  window[kWindowSize - 1] = 1;
  EXPECT_DEATH(*reinterpret_cast<volatile uint8_t*>(window + kWindowSize) = 1, "");
  EXPECT_DEATH(*reinterpret_cast<volatile uint8_t*>(window - 1) = 1, "");
  EXPECT_TRUE(sim::Machine::unmapWindow(reinterpret_cast<uintptr_t>(window)));
}

}  // namespace
}  // namespace tessel::test
