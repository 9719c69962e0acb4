// Board control at register level: the look-up tables, the averaging writes, the captures and their
// bounded waits, the probes and the read-back into the register image.
#include "lib/panel/board_control.h"

#include <gtest/gtest.h>

#include "lib/panel/register_port.h"
#include "tests/panel/panel_rig.h"

namespace tessel::test {
namespace {

using namespace tessel::panel;
using W = RegisterWrite;

TEST(InputLut, GammaTableOf22StartsAndEndsAsTheBoardExpects) {
  const double gamma = 2.2;
  EXPECT_EQ(lutEntry(LutGamma, gamma, 0), 0);
  EXPECT_EQ(lutEntry(LutGamma, gamma, 1), 44);
  EXPECT_EQ(lutEntry(LutGamma, gamma, 2), 60);
  EXPECT_EQ(lutEntry(LutGamma, gamma, 512), 747);
  EXPECT_EQ(lutEntry(LutGamma, gamma, 1022), 1023);
  EXPECT_EQ(lutEntry(LutGamma, gamma, 1023), 1023);
  for (uint32_t i = 0; i < 1024; ++i) {
    EXPECT_EQ(lutEntry(LutGamma, 1.0, i), i) << "gamma 1.00 is the identity";
    EXPECT_EQ(lutEntry(LutInvert, gamma, i), 1023 - i);
    EXPECT_EQ(lutEntry(LutOff, gamma, i), i);
  }
}

TEST(InputLut, EveryGammaGivesEntriesOfTheTablesRange) {
  for (double gamma : {0.0, -1.0, 0.01, 9.99, 1e308, -1e308, std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN()}) {
    for (uint32_t i = 0; i < 1024; ++i) ASSERT_LE(lutEntry(LutGamma, gamma, i), 1023) << gamma << " " << i;
  }
}

TEST(InputLut, LoadWritesAddressWithBit15ThenValueForEachEntry) {
  PanelRig rig;
  BoardControlState state;
  loadInputLut(state, rig.port, LutGamma);
  EXPECT_EQ(rig.port.lutWrites, 2048);
  EXPECT_EQ(rig.lut(1), 44);
  EXPECT_EQ(rig.lut(512), 747);
  loadInputLut(state, rig.port, LutInvert);
  EXPECT_EQ(rig.lut(0), 1023);
  EXPECT_EQ(rig.lut(1023), 0);
  loadInputLut(state, rig.port, 7);  // any other mode: identity
  EXPECT_EQ(rig.lut(700), 700);
}

TEST(Averaging, ModesWriteTheirCodesWithBit3) {
  PanelRig rig;
  BoardControlState state;
  state.averagingCountIndex = 5;
  setAveraging(state, rig.port, Averaging::Average);
  EXPECT_EQ(state.averagingIndex, 5);
  setAveraging(state, rig.port, Averaging::Integrate);
  EXPECT_EQ(state.averagingIndex, 9);
  EXPECT_EQ(state.averagingCountIndex, 5) << "integrating keeps the count the average mode resumes";
  setAveragingCount(state, rig.port, 8);
  EXPECT_EQ(state.averagingIndex, 8);
  setAveraging(state, rig.port, Averaging::Off);
  EXPECT_EQ(state.averagingIndex, 0);
  EXPECT_EQ(state.averagingCountIndex, 8);
  EXPECT_EQ(rig.port.take(), (std::vector<W>{{2, 0x0D, 1}, {2, 0x0F, 1}, {2, 0x4E, 1}, {2, 0x08, 1}}));
  setAveragingCount(state, rig.port, 9);
  setAveragingCount(state, rig.port, 0);
  EXPECT_TRUE(rig.port.writes.empty()) << "count indices outside 1-8 are no count";
}

TEST(WaitFields, AFieldThatNeverChangesCostsOnePollBoundPerCount) {
  PanelRig rig;
  EXPECT_TRUE(waitFields(rig.port, 2));
  EXPECT_LT(rig.port.register0Reads, 100u) << "the simulated fields arrive within a few reads";
  rig.port.dead = true;
  rig.port.register0Reads = 0;
  EXPECT_FALSE(waitFields(rig.port, 2));
  EXPECT_EQ(rig.port.register0Reads, 2 * (1 + uint64_t{board::kFieldPollReads}));
}

// A one shot averaging 16 frames on the simulated board, driven through the library's own port
// primitives on the driver path: the code goes to register 2, the capture starts with bit 0 and
// ends on its own.
TEST(SingleCapture, AveragingCaptureOnTheSimulatedBoardThroughTheDriver) {
  SimStore store;
  SimLibrary library(store, true);
  library.bind(0);
  LibraryRegisterPort port(library.state());
  store.setReg(0, 0x97);  // continuous capture running, frame memory shown, separate even
  BoardControlState state;
  state.averagingIndex = 4;
  bool startedSeen = false;
  EXPECT_TRUE(singleCapture(state, port, [&] {
    startedSeen = true;
    EXPECT_EQ((store.machine().board(0).writtenRegisters() >> 16) & 0xFF, 0x0Cu)
        << "the averaging code is written before the capture";
  }));
  EXPECT_TRUE(startedSeen);
  EXPECT_EQ(store.reg(0) & 0x7F, 0x16) << "the capture ended and the continuous bit is gone";
  EXPECT_EQ(store.machine().board(0).writtenRegisters() & 0xFF, 0x17u) << "bit 0 set, bit 7 cleared";
}

TEST(SingleCapture, WritesOfEachMode) {
  struct Case {
    int averagingIndex;
    std::vector<W> writes;
  };
  const Case cases[] = {
      {0, {{0, 0x11, 1}}},
      {3, {{2, 0x0B, 1}, {0, 0x11, 1}}},
      {9, {{2, 0x0F, 1}, {2, 0x08, 1}, {2, 0x18, 1}, {0, 0x11, 1}, {2, 0x08, 1}}},
  };
  for (const Case& c : cases) {
    PanelRig rig;
    rig.store.setReg(0, 0x10);
    BoardControlState state;
    state.averagingIndex = c.averagingIndex;
    EXPECT_TRUE(singleCapture(state, rig.port));
    EXPECT_EQ(rig.port.take(), c.writes) << "averaging index " << c.averagingIndex;
  }
}

TEST(SingleCapture, WaitsAreBoundedWithoutABoardAndForEndlessIntegrations) {
  PanelRig rig;
  BoardControlState state;
  state.averagingIndex = 9;
  state.integrationCount = 0x7FFFFFFF;
  EXPECT_TRUE(singleCapture(state, rig.port));
  // Each frame of the integration is two fields of a few reads; the count is limited.
  EXPECT_LT(rig.port.register0Reads, uint64_t{kMaxIntegrationFrames} * 2 * 20);
  EXPECT_GT(rig.port.register0Reads, uint64_t{kMaxIntegrationFrames} * 2);

  rig.port.dead = true;
  rig.port.register0Reads = 0;
  EXPECT_FALSE(singleCapture(state, rig.port)) << "a capture that never ends is reported";
  // One poll bound for each awaited field: the integration's first frame (after which it stops),
  // the frame before the start, the re-sync field, and the end of the capture; and the start's read.
  EXPECT_EQ(rig.port.register0Reads, 6 * (1 + uint64_t{board::kFieldPollReads}) + 1);
}

TEST(ContinuousCapture, StartsWithBothBitsAndStopsKeepingTheMode) {
  PanelRig rig;
  rig.store.setReg(0, 0x4A);
  BoardControlState state;
  state.averagingIndex = 2;
  setContinuousCapture(state, rig.port, true);
  setContinuousCapture(state, rig.port, false);
  EXPECT_EQ(rig.port.take(), (std::vector<W>{{2, 0x0A, 1}, {0, 0xCB, 1}, {0, 0x4A, 1}}));
}

TEST(Probes, AnswerAsTheUnitsFitted) {
  struct Case {
    sim::MachineConfig config;
    uint32_t savedImage;
    bool unit, extended, fullMemory, writePage;
  };
  const Case cases[] = {
      {boardConfig(5), 0, true, true, true, true},
      {boardConfig(5, false, false, false, false), 0, false, false, false, false},
      {boardConfig(5, true, false), 0, true, false, true, true},
      // A 10-bit setting changes nothing: the probe's write leaves the board in 8-bit precision.
      {boardConfig(5, true, true, true, false), 0x1000, true, true, false, true},
      {boardConfig(5), 0x1000, true, true, true, true},
  };
  for (const Case& c : cases) {
    PanelRig rig(c.config);
    BoardControlState state;
    state.registerImage = c.savedImage;
    EXPECT_EQ(probeAveragingUnit(rig.port), c.unit);
    EXPECT_EQ(probeExtendedCounts(rig.port), c.extended);
    EXPECT_TRUE(probeFullMemory(state, rig.port));
    EXPECT_EQ(state.fullMemory, c.fullMemory);
    EXPECT_EQ(writePagePresent(rig.port), c.writePage);
  }
}

// Another program that writes register 1 while the page probe waits: after each probe write of 3,
// the first read of register 0 (the probe's wait) is preceded by that program's write, for the
// first `times` probes.
class InterferingPort final : public RegisterPort {
 public:
  InterferingPort(RegisterPort& board, uint8_t foreign, int times)
      : board_(board), foreign_(foreign), times_(times) {}
  uint8_t read8(uint16_t offset) override {
    if (offset == board::kRegister0 && probing_) {
      probing_ = false;
      if (times_-- > 0) board_.write8(board::kRegister1, foreign_);
    }
    return board_.read8(offset);
  }
  uint16_t read16(uint16_t offset) override { return board_.read16(offset); }
  void write8(uint16_t offset, uint8_t value) override {
    probing_ = offset == board::kRegister1 && value == board::kAccessPageMask;
    board_.write8(offset, value);
  }
  void write16(uint16_t offset, uint16_t value) override { board_.write16(offset, value); }

 private:
  RegisterPort& board_;
  uint8_t foreign_;
  int times_;
  bool probing_ = false;
};

TEST(Probes, PageProbeIsNotMisledByAnotherProgramWritingRegister1) {
  struct Case {
    bool fullMemory;
    uint8_t foreign;  // what the other program writes
    int times;
    bool answered, full;
  };
  const Case cases[] = {
      // A panel putting back page 1 reads like half memory; a second probe tells.
      {true, 0x81, 1, true, true},
      {false, 0x81, 1, true, false},
      {true, 0x44, 2, true, true},
      {false, 0x50, 2, true, false},
      // Disturbed in every wait: full memory shows at once after the write; half memory gives no
      // answer, and the upper pages are not offered.
      {true, 0x80, 100, true, true},
      {false, 0x80, 100, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.foreign) + (c.fullMemory ? " full" : " half"));
    PanelRig rig(boardConfig(5, true, true, true, c.fullMemory));
    InterferingPort port(rig.port, c.foreign, c.times);
    BoardControlState state;
    EXPECT_EQ(probeFullMemory(state, port), c.answered);
    EXPECT_EQ(state.fullMemory, c.full);
  }
}

TEST(RefreshRegisterImage, KeepsForeignBitsUntilTheBoardDiffers) {
  PanelRig rig;
  BoardControlState state;
  rig.port.write16(0, 0x0110);
  rig.port.write8(2, 0x0B);
  rig.port.write8(3, 0x0A);
  state.registerImage = 0x02030110 | 0xF8B88881;  // the board's image and bits outside the mask
  EXPECT_FALSE(refreshRegisterImage(state, rig.port));
  EXPECT_EQ(state.registerImage, 0xFABB8991u) << "the same masked image leaves every bit";
  rig.port.write8(3, 0x0B);
  EXPECT_TRUE(refreshRegisterImage(state, rig.port));
  EXPECT_EQ(state.registerImage, 0x03030110u) << "a different image clears the bits outside the mask";
}

}  // namespace
}  // namespace tessel::test
