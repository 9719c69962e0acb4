// Register and frame-memory primitives on both platform paths.
#include <gtest/gtest.h>

#include "lib/core/binding.h"
#include "lib/core/frame_memory.h"
#include "lib/core/port_access.h"
#include "board/board_facts.h"
#include "tests/core/core_rig.h"

namespace tessel::test {
namespace {

using namespace tessel::board;

// True selects the NT driver path and false the direct port path. The constructor opens the frame
// and keeps the I/O base so tests can address registers as port offsets.
class Primitives : public ::testing::TestWithParam<bool> {
 protected:
  Primitives() : rig(GetParam()) {
    uintptr_t base = 0;
    uint16_t io = 0;
    openFrame(rig.state, kDeviceId, 0, &base, &io);
    this->io = io;
  }
  CoreRig rig;
  uint16_t io = 0;
};

TEST_P(Primitives, RegisterWritesLandInTheRightRegister) {
  LibraryState& s = rig.state;
  // Only the low byte of 0x0103 reaches the register.
  EXPECT_NE(outRegister(s, 5, 0x0103), 0) << "register 5 is register 1";
  EXPECT_EQ(rig.store.reg(1), 0x03);
  // Port io+2 is register 2, just as io+1 is register 1 below.
  EXPECT_NE(outPort8(s, io + 2, 0x1FF), 0);
  EXPECT_EQ(rig.store.reg(2), 0x47) << "0x1FF writes 0xFF; register 2 reads bits 0-2 and 6";
  // writtenRegisters keeps register 2's written byte in bits 16 to 23. This shows the full 0xFF
  // reached the board even though the read-back is masked.
  EXPECT_EQ(rig.store.machine().board(0).writtenRegisters() >> 16 & 0xFF, 0xFFu);
  // A 16-bit write at io puts the low byte in register 0 and the high byte 0x91 in register 1.
  EXPECT_NE(outPort16(s, io, 0x9156), 0);
  EXPECT_EQ(rig.store.reg(1), 0x91);
  EXPECT_EQ(inPort8(s, io + 1), 0x91);
  // The mask compares only bits 1 to 6 of register 0's read-back, plus all of register 1.
  EXPECT_EQ(inPort16(s, io) & 0xFF7E, 0x9156);
  EXPECT_EQ(readRegister(s, 1), 0x91);
  EXPECT_EQ(inPort8(s, 0x1234), 0xFF) << "an undecoded port";
}

// The dword's lowest byte goes to register 0 and its highest to register 3, so 0x0B050312 sets
// register 1 to 0x03.
TEST_P(Primitives, DwordAccessCoversRegistersZeroToThree) {
  LibraryState& s = rig.state;
  outDword(s, 0x0B050312);
  uint32_t written = rig.store.machine().board(0).writtenRegisters();
  // The NT driver's word request carries the dword; the board takes its low word.
  if (GetParam()) {
    EXPECT_EQ(written, 0x0000'0312u) << "registers 2 and 3 keep what they held";
  } else {
    EXPECT_EQ(written, 0x0B05'0312u);
  }
  EXPECT_EQ(inDword(s) & 0x7E, 0x12u);
  EXPECT_EQ(inDword(s) >> 8 & 0xFF, 0x03u);
}

// The dword at 0x1FFFFC ends at 0x200000 and stores its lowest byte first. Its upper half
// therefore reads back as 0x1122.
TEST_P(Primitives, FrameMemoryReadsAreUnsignedAndLittleEndian) {
  LibraryState& s = rig.state;
  writeFrame<uint8_t>(s, 10, 0xFF);
  EXPECT_EQ(readFrame<uint8_t>(s, 10), 255);
  writeFrame<uint32_t>(s, 0x1FFFFC, 0x11223344);
  EXPECT_EQ(rig.store.frame()[0x1FFFFC], 0x44);
  EXPECT_EQ(readFrame<uint16_t>(s, 0x1FFFFE), 0x1122);
  // 0xBEEF written at offset 3 appears in the dword read at offset 2 as bits 8 to 23.
  writeFrame<uint16_t>(s, 3, 0xBEEF);  // unaligned
  EXPECT_EQ(readFrame<uint32_t>(s, 2) >> 8 & 0xFFFF, 0xBEEFu);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, Primitives, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Nt" : "Direct"; });

// The I/O base is set but no frame is opened, so the NT path has no driver to ask.
TEST(NtPathWithoutDriver, ReadsAllOnesAndWritesFail) {
  SimStore store;
  CountingDrivers drivers(store.sharedMachine());
  CountingPorts ports(store.sharedMachine());
  LibraryState s(Environment{&drivers, &ports, &platform::systemFiles()}, true);
  s.frame.ioBase = sim::ioBaseOf(0);
  // The byte read's all-ones result compares as -1, while the word read gives 0xFFFF.
  EXPECT_EQ(inPort8(s, s.frame.ioBase), -1);
  EXPECT_EQ(inPort16(s, s.frame.ioBase), 0xFFFF);
  EXPECT_EQ(outPort8(s, s.frame.ioBase, 1), 0);
  EXPECT_EQ(outPort16(s, s.frame.ioBase, 1), 0);
  EXPECT_EQ(outRegister(s, 0, 1), 0);
  EXPECT_EQ(outDword(s, 1), 0);
  EXPECT_EQ(inDword(s), 0xFFFFFFFFu);
  EXPECT_EQ(readRegister(s, 1) & kTenBitPrecision, kTenBitPrecision) << "callers see every bit set";
  EXPECT_EQ(ports.accesses, 0) << "the NT path never touches ports directly";
  EXPECT_EQ(store.reg(0) & 1, 0) << "nothing reached the board";
}

// Direct writes echo what reached the board: outRegister returns the low byte (0x1AB gives 0xAB)
// and outDword the whole value. outPort8 returns 1.
TEST(DirectPath, WritesReturnWhatTheyWrote) {
  CoreRig rig(false);
  uintptr_t base = 0;
  uint16_t io = 0;
  openFrame(rig.state, kDeviceId, 0, &base, &io);
  EXPECT_EQ(outRegister(rig.state, 2, 0x1AB), 0xAB);
  EXPECT_EQ(outDword(rig.state, 0x0A000000), 0x0A000000);
  EXPECT_EQ(outPort8(rig.state, io, 0), 1);
}

// With no base and with the all-ones base, frame writes are dropped and reads give 0.
TEST(UnboundFrame, PrimitivesTouchNothing) {
  SimStore store;
  CountingDrivers drivers(store.sharedMachine());
  CountingPorts ports(store.sharedMachine());
  LibraryState s(Environment{&drivers, &ports, &platform::systemFiles()}, true);
  writeFrame<uint32_t>(s, 0, 0xFFFFFFFF);  // must not crash
  EXPECT_EQ(readFrame<uint32_t>(s, 0), 0u);
  s.frame.memoryBase = ~uintptr_t{0};  // a failed mapping
  writeFrame<uint8_t>(s, 1, 1);
  EXPECT_EQ(readFrame<uint8_t>(s, 1), 0);
}

}  // namespace
}  // namespace tessel::test
