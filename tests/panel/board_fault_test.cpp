// Board control on a board that fails on purpose, through the library's port primitives on both
// paths: every wait ends within its bound and the failure is reported.
#include <gtest/gtest.h>

#include "board/board_facts.h"
#include "lib/panel/board_control.h"
#include "lib/panel/register_port.h"
#include "sim/faults.h"
#include "tests/support/sim_fixture.h"

namespace tessel::test {
namespace {

using namespace tessel::panel;
using sim::Fault;

// Counts the register-0 reads of the port it forwards to.
class CountingPort final : public RegisterPort {
 public:
  explicit CountingPort(RegisterPort& port) : port_(port) {}
  uint64_t register0Reads = 0;
  uint8_t read8(uint16_t offset) override {
    if (offset == board::kRegister0) ++register0Reads;
    return port_.read8(offset);
  }
  uint16_t read16(uint16_t offset) override {
    if (offset == board::kRegister0) ++register0Reads;
    return port_.read16(offset);
  }
  void write8(uint16_t offset, uint8_t value) override { port_.write8(offset, value); }
  void write16(uint16_t offset, uint16_t value) override { port_.write16(offset, value); }

 private:
  RegisterPort& port_;
};

// A board bound through the library on one path, with a fault switched on after binding.
struct FaultyBoard {
  FaultyBoard(bool nt, void (*fault)(sim::Machine&)) : library(store, nt), port(libraryPort) {
    library.bind(0);
    fault(store.machine());
  }
  SimStore store;
  SimLibrary library;
  LibraryRegisterPort libraryPort{library.state()};
  CountingPort port;
};

void stuckCapture(sim::Machine& m) { m.setFault(Fault::CaptureStuck, true); }
void stoppedFields(sim::Machine& m) { m.setFault(Fault::FieldStopped, true); }
void removedBoard(sim::Machine& m) { m.setFault(Fault::BoardRemoved, true); }
void refusingDriver(sim::Machine& m) { m.setRefusePeriod(1); }

class BoardControlUnderFaults : public ::testing::TestWithParam<bool> {};

// The poll bound of one awaited field, with the read that notes the toggle.
constexpr uint64_t kFieldBound = 1 + uint64_t{board::kFieldPollReads};

TEST_P(BoardControlUnderFaults, SingleCaptureEndsWithinItsBoundAndReportsAStuckCapture) {
  for (int averagingIndex : {0, 4}) {
    FaultyBoard board(GetParam(), stuckCapture);
    BoardControlState state;
    state.averagingIndex = averagingIndex;
    EXPECT_FALSE(singleCapture(state, board.port)) << averagingIndex;
    // The fields go on: the wait gives up after the frames the capture needs and a few more, far
    // below one poll bound.
    const uint64_t frames = averagingIndex == 0 ? 1 : 16;
    EXPECT_LT(board.port.register0Reads, (2 * frames + 16) * 16) << averagingIndex;
  }
}

TEST_P(BoardControlUnderFaults, WaitsForAStoppedToggleEndAfterTheirBound) {
  FaultyBoard board(GetParam(), stoppedFields);
  EXPECT_FALSE(waitFields(board.port, 2));
  EXPECT_EQ(board.port.register0Reads, 2 * kFieldBound);
  // A capture that ends on its own is still seen to end; the frame awaited before the start costs
  // one bound a field and no more, and the capture itself its 16 frames of fields.
  BoardControlState state;
  state.averagingIndex = 4;
  board.port.register0Reads = 0;
  EXPECT_TRUE(singleCapture(state, board.port));
  EXPECT_LE(board.port.register0Reads, 2 * kFieldBound + 2 * 16 * sim::kFastReadsPerField + 64);
}

TEST_P(BoardControlUnderFaults, ABoardThatIsGoneOrADriverThatRefusesIsReportedWithinTheBound) {
  for (auto fault : {removedBoard, refusingDriver}) {
    if (!GetParam() && fault == refusingDriver) continue;  // the 9x path reaches ports without the driver
    FaultyBoard board(GetParam(), fault);
    BoardControlState state;
    state.averagingIndex = 4;
    EXPECT_FALSE(singleCapture(state, board.port));
    // Reads give all ones: the toggle never changes and the capture never ends. The frame before
    // the start, the re-sync field and the end of the capture cost one bound each field; and the
    // start's read.
    EXPECT_EQ(board.port.register0Reads, 4 * kFieldBound + 1);
    EXPECT_FALSE(waitFields(board.port, 1));
  }
}

TEST_P(BoardControlUnderFaults, ProbesSeeUnitsThatWereLost) {
  FaultyBoard board(GetParam(), [](sim::Machine& m) {
    m.setFault(Fault::AveragingUnitLost, true);
    m.setFault(Fault::WritePageLost, true);
  });
  EXPECT_FALSE(probeAveragingUnit(board.port));
  EXPECT_FALSE(writePagePresent(board.port));
  board.store.machine().setFault(Fault::AveragingUnitLost, false);
  board.store.machine().setFault(Fault::WritePageLost, false);
  EXPECT_TRUE(probeAveragingUnit(board.port));
  EXPECT_TRUE(writePagePresent(board.port));
}

INSTANTIATE_TEST_SUITE_P(BothPaths, BoardControlUnderFaults, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "NtPath" : "NinexPath"; });

}  // namespace
}  // namespace tessel::test
