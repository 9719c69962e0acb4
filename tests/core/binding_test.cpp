// Binding a board on both platform paths, and the direct PCI scan with its cache.
#include "lib/core/binding.h"

#include <gtest/gtest.h>

#include "board/board_facts.h"
#include "lib/core/frame_memory.h"
#include "lib/core/port_access.h"
#include "tests/core/core_rig.h"
#include "tests/support/failing_driver.h"

namespace tessel::test {
namespace {

using namespace tessel::board;

class Binding : public ::testing::TestWithParam<bool> {};  // true: NT path

sim::MachineConfig twoBoards() {
  sim::MachineConfig config = SimStore::defaultConfig();
  config.boardCount = 2;
  return config;
}

TEST_P(Binding, OpensTheRightDeviceAndMapsTheBoardsWindow) {
  CoreRig rig(GetParam(), twoBoards());
  uintptr_t base = 0;
  uint16_t io = 0;
  intptr_t handle = openFrame(rig.state, kDeviceId, 1, &base, &io);
  ASSERT_NE(handle, 0);
  EXPECT_EQ(rig.drivers.lastName, GetParam() ? kNtDeviceName : kVxdDeviceName);
  EXPECT_EQ(io, sim::ioBaseOf(1));
  EXPECT_EQ(rig.state.frame.ioBase, io);
  EXPECT_EQ(rig.state.frame.memoryBase, base);
  EXPECT_EQ(rig.state.frame.driverHandle, handle);
  reinterpret_cast<uint8_t*>(base)[0x80005] = 0x77;
  EXPECT_EQ(rig.store.frame(1)[0x80005], 0x77) << "the window is board 1's frame memory";
  EXPECT_EQ(closeFrame(rig.state, base), 1);
  EXPECT_EQ(rig.state.frame.driverHandle, 0);
  EXPECT_EQ(rig.state.frame.ioBase, io) << "closing keeps the bases";
  EXPECT_EQ(closeFrame(rig.state, base), 0) << "no driver open any more";
}

TEST_P(Binding, MissingBoardGivesAllOnesButKeepsTheHandle) {
  CoreRig rig(GetParam());
  uintptr_t base = 0;
  uint16_t io = 0;
  intptr_t handle = openFrame(rig.state, kDeviceId, 3, &base, &io);
  EXPECT_NE(handle, 0);
  EXPECT_EQ(base, ~uintptr_t{0});
  EXPECT_EQ(io, 0xFFFF);
}

TEST_P(Binding, SecondOpenReusesTheDriver) {
  CoreRig rig(GetParam());
  uintptr_t base = 0;
  uint16_t io = 0;
  intptr_t first = openFrame(rig.state, kDeviceId, 0, &base, &io);
  intptr_t second = openFrame(rig.state, kDeviceId, 0, &base, &io);
  EXPECT_EQ(first, second);
  EXPECT_EQ(rig.drivers.opens, 1);
}

TEST_P(Binding, UnpluggedDriverGivesNoHandleAndSetsNothing) {
  CoreRig rig(GetParam());
  rig.store.machine().setPlugged(false);
  uintptr_t base = 0x1234;
  uint16_t io = 0x55;
  EXPECT_EQ(openFrame(rig.state, kDeviceId, 0, &base, &io), 0);
  EXPECT_EQ(base, 0x1234u);
  EXPECT_EQ(io, 0x55);
  EXPECT_EQ(rig.state.frame.driverHandle, 0);
  EXPECT_EQ(rig.state.lastError, 0) << "binding never sets the error code";
}

TEST_P(Binding, PciReadsGoThroughTheConfigurationPorts) {
  CoreRig rig(GetParam(), twoBoards());
  EXPECT_EQ(readPciConfigDirect(rig.state, 0, 0, kDeviceId), 0x0A5C1D7Au);
  EXPECT_EQ(readPciConfigDirect(rig.state, kPciBar1, 1, kDeviceId), sim::ioBaseOf(1) | 1u);
  EXPECT_EQ(readPciConfigDirect(rig.state, 0, 2, kDeviceId), 0xFFFFFFFFu);
  EXPECT_EQ(readPciConfigDirect(rig.state, 0, 0, 0x0A5D), 0xFFFFFFFFu) << "another device id";
}

TEST_P(Binding, TheWindowEndIsKnownWhereTheLibraryMappedIt) {
  CoreRig rig(GetParam());
  uintptr_t base = 0;
  uint16_t io = 0;
  openFrame(rig.state, kDeviceId, 0, &base, &io);
  const uint8_t page3 = 3;
  EXPECT_EQ(windowRoomAfterBase(rig.state, page3), kWindowSize) << "frmOpen's base is the window start";
  setAccessFrame(rig.state, base + 2 * kPageSize, io, rig.state.frame.driverHandle);
  EXPECT_EQ(windowRoomAfterBase(rig.state, page3), 2 * kPageSize) << "a base moved inside the mapped window";
  // A base the program mapped itself: only the access page tells where it lies.
  const intptr_t handle = rig.state.frame.driverHandle;
  setAccessFrame(rig.state, reinterpret_cast<uintptr_t>(rig.store.frame()), io, handle);
  EXPECT_EQ(windowRoomAfterBase(rig.state, page3), kPageSize);
  setAccessFrame(rig.state, base, io, handle);
  EXPECT_EQ(windowRoomAfterBase(rig.state, 0), kWindowSize) << "the window was forgotten";
  EXPECT_EQ(windowRoomAfterBase(rig.state, 1), 3 * kPageSize);
}

// After frmClose has released the window frmOpen mapped, the memory base keeps its value but
// names no memory: reads give 0 and writes go nowhere, until the next binding.
TEST_P(Binding, ReleasedWindowIsNotTouched) {
  CoreRig rig(GetParam());
  uintptr_t base = 0;
  uint16_t io = 0;
  openFrame(rig.state, kDeviceId, 0, &base, &io);
  rig.store.frame()[5] = 0x42;
  ASSERT_EQ(readFrame<uint8_t>(rig.state, 5), 0x42);
  ASSERT_EQ(closeFrame(rig.state, base), 1);
  EXPECT_EQ(rig.state.frame.memoryBase, base);
  EXPECT_EQ(readFrame<uint8_t>(rig.state, 5), 0) << "the window is gone";
  writeFrame<uint32_t>(rig.state, 0, 0xFFFFFFFF);
  EXPECT_FALSE(frameBound(rig.state));

  openFrame(rig.state, kDeviceId, 0, &base, &io);
  EXPECT_EQ(readFrame<uint8_t>(rig.state, 5), 0x42) << "bound again";
}

// A driver that refuses requests: every request of binding and every register access on the
// NT path reads as the specified failure value.
TEST(DriverFailures, EachRefusedRequestGivesItsFailureValue) {
  struct Case {
    const char* what;
    bool nt;
    int failAt;  // request number, from 1
    uint32_t code;
    uintptr_t base;  // all ones: failed
    uint16_t io;
  };
  const uintptr_t none = ~uintptr_t{0};
  const Case cases[] = {
      {"map", true, 1, kMapFrameMemory, none, sim::ioBaseOf(0)},
      {"base address", true, 2, kReadBaseAddress, 0, 0xFFFF},
      {"9x map", false, 1, kVxdMapPhysical, none, sim::ioBaseOf(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CoreRig rig(c.nt);
    FailingDrivers failing(rig.drivers);
    rig.state.env.drivers = &failing;
    failing.failAt = c.failAt;
    uintptr_t base = 0;
    uint16_t io = 0;
    EXPECT_NE(openFrame(rig.state, kDeviceId, 0, &base, &io), 0);
    ASSERT_GE(failing.sent.size(), static_cast<size_t>(c.failAt));
    EXPECT_EQ(failing.sent[c.failAt - 1], c.code);
    if (c.base == none) {
      EXPECT_EQ(base, none);
    } else {
      EXPECT_NE(base, none);
    }
    EXPECT_EQ(io, c.io);
  }

  CoreRig rig(true);
  FailingDrivers failing(rig.drivers);
  rig.state.env.drivers = &failing;
  uintptr_t base = 0;
  uint16_t io = 0;
  openFrame(rig.state, kDeviceId, 0, &base, &io);
  failing.failAt = static_cast<int>(failing.sent.size()) + 1;
  failing.persistent = true;
  EXPECT_EQ(inPort8(rig.state, io), -1);
  EXPECT_EQ(inPort16(rig.state, io), 0xFFFF);
  EXPECT_EQ(inDword(rig.state), 0xFFFFFFFFu);
  EXPECT_EQ(readRegister(rig.state, 1), 0xFF) << "all bits set";
  EXPECT_EQ(outPort8(rig.state, io, 1), 0);
  EXPECT_EQ(outPort16(rig.state, io, 1), 0);
  EXPECT_EQ(outRegister(rig.state, 1, 1), 0);
  EXPECT_EQ(outDword(rig.state, 1), 0);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, Binding, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Nt" : "Direct"; });

TEST(PciCache, SameIndexSkipsTheScanAnotherIndexRescans) {
  CoreRig rig(false, twoBoards());
  readPciConfigDirect(rig.state, 0, 0, kDeviceId);
  int scan = rig.ports.accesses;
  EXPECT_GT(scan, 100);
  uint32_t cachedAddress = rig.state.pciCache.address;

  rig.ports.accesses = 0;
  EXPECT_EQ(readPciConfigDirect(rig.state, 8, 0, kDeviceId) & 0xFF, 5u);
  EXPECT_EQ(rig.ports.accesses, 2) << "one address write, one data read";

  rig.ports.accesses = 0;
  readPciConfigDirect(rig.state, 0, 1, kDeviceId);
  EXPECT_GT(rig.ports.accesses, 2);
  EXPECT_EQ(rig.state.pciCache.boardIndex, 1);
  EXPECT_NE(rig.state.pciCache.address, cachedAddress);

  // A scan that finds nothing leaves the cache as it was.
  PciConfigCache before = rig.state.pciCache;
  EXPECT_EQ(readPciConfigDirect(rig.state, 0, 5, kDeviceId), 0xFFFFFFFFu);
  EXPECT_EQ(rig.state.pciCache.address, before.address);
  EXPECT_EQ(rig.state.pciCache.boardIndex, before.boardIndex);
}

// A port space whose only board has base address register 1 all ones.
class BrokenBar1 final : public platform::PortSpace {
 public:
  uint8_t in8(uint16_t) override { return 0xFF; }
  uint16_t in16(uint16_t) override { return 0xFFFF; }
  uint32_t in32(uint16_t port) override {
    if (port != kPciConfigDataPort) return 0xFFFFFFFF;
    if (address_ == 0x80000001) return kPciIdentity;  // bus 0, device 0
    if (address_ == 0x80000001 + kPciBar1) return 0xFFFFFFFF;
    if (address_ == 0x80000001 + kPciBar0) return 0xFFFFFFFF;
    return 0xFFFFFFFF;
  }
  void out8(uint16_t, uint8_t) override {}
  void out16(uint16_t, uint16_t) override {}
  void out32(uint16_t port, uint32_t value) override {
    if (port == kPciConfigAddressPort) address_ = value;
  }

 private:
  uint32_t address_ = 0;
};

TEST(DirectBinding, AllOnesBaseAddressRegisterGivesIoBaseFFFF) {
  SimStore store;
  CountingDrivers drivers(store.sharedMachine());
  BrokenBar1 ports;
  LibraryState state(Environment{&drivers, &ports, &platform::systemFiles()}, false);
  uintptr_t base = 0;
  uint16_t io = 0;
  EXPECT_NE(openFrame(state, kDeviceId, 0, &base, &io), 0);
  EXPECT_EQ(io, 0xFFFF) << "not 0xFFF0";
  EXPECT_EQ(base, ~uintptr_t{0}) << "base address register 0 all ones: no mapping";
  platform::closeHandle(state.frame.driverHandle);
}

}  // namespace
}  // namespace tessel::test
