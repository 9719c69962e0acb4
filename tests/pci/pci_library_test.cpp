// The library on the PCI backend, over a model of the boards' sysfs files, on both platform paths:
// binding maps resource0 and finds BAR1, pixels land in resource0 at the layout's offsets, register
// writes land in resource1 at the port offsets, configuration reads come from `config`, boards are
// numbered in address order, and a board whose files cannot be used is refused with why.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "board/board_facts.h"
#include "lib/core/binding.h"
#include "lib/core/frame_layout.h"
#include "lib/core/port_access.h"
#include "lib/draw/rect_fill.h"
#include "platform/pci/pci_backend.h"
#include "tests/pci/sysfs_model.h"

namespace tessel::test {
namespace {

using namespace tessel::board;
using platform::pci::PciDrivers;
using platform::pci::PciPorts;

constexpr uintptr_t kNoWindow = ~uintptr_t{0};

// A library state of its own on the PCI backend over the model; true: the NT path.
struct PciRig {
  explicit PciRig(bool nt) : drivers(model.root()), ports(drivers), state(env(), nt) {}
  ~PciRig() { closeFrame(state, state.frame.memoryBase); }
  Environment env() { return Environment{&drivers, &ports, &platform::systemFiles()}; }

  SysfsModel model;
  PciDrivers drivers;
  PciPorts ports;
  LibraryState state;
};

class PciLibrary : public ::testing::TestWithParam<bool> {};  // true: NT path

TEST_P(PciLibrary, BindsTheBoardThroughItsFiles) {
  PciRig rig(GetParam());
  rig.model.add({});
  uintptr_t base = 0;
  uint16_t io = 0;
  ASSERT_NE(openFrame(rig.state, kDeviceId, 0, &base, &io), 0);
  ASSERT_NE(base, kNoWindow);
  EXPECT_EQ(io, 0xD000);

  // The window is resource0: what the library writes is in the file, and the reverse.
  auto* window = reinterpret_cast<uint8_t*>(base);
  window[0x1FFFFF] = 0x5A;
  window[0x80005] = 0x77;
  EXPECT_EQ(rig.model.frame("0000:03:00.0", 0x1FFFFF, 1), std::vector<uint8_t>{0x5A});
  EXPECT_EQ(rig.model.frame("0000:03:00.0", 0x80005, 1), std::vector<uint8_t>{0x77});

  // The I/O base of the board's registers is BAR1's start; the physical base BAR0's.
  if (GetParam()) {
    platform::DriverClient driver = boundDriver(rig.state);
    EXPECT_EQ(driver.readBaseAddress(kDeviceId, 0, 0), uintptr_t{0xF4000008});
    EXPECT_EQ(driver.readBaseAddress(kDeviceId, 0, 1), uintptr_t{0xD000});
    EXPECT_EQ(driver.readBaseAddress(kDeviceId, 1, 0), kNoWindow);
    EXPECT_EQ(driver.readPciConfig(kDeviceId, 0, 8), 0x04800005u);
  }
  EXPECT_EQ(closeFrame(rig.state, base), 1);
}

TEST_P(PciLibrary, PixelsLandInResource0AtTheLayoutsOffsets) {
  PciRig rig(GetParam());
  rig.model.add({});
  uintptr_t base = 0;
  ASSERT_NE(openFrame(rig.state, kDeviceId, 0, &base, nullptr), 0);
  for (MemoryFormat format : {MemoryFormat::Mix, MemoryFormat::SeparateOdd}) {
    // Register 0 chooses the format; the fill reads it back from resource1.
    outRegister(rig.state, kRegister0, static_cast<uint16_t>(format));
    ASSERT_EQ(fillRect(rig.state, 100, 40, 3, 2, 0xC3, 2), 1) << rig.state.lastError;
    for (int32_t y = 40; y < 42; ++y) {
      const uint32_t at = pixelOffset(format, false, 100, y);
      EXPECT_EQ(rig.model.frame("0000:03:00.0", at - 1, 5), (std::vector<uint8_t>{0, 0xC3, 0xC3, 0xC3, 0}))
          << "format " << static_cast<int>(format) << ", line " << y;
    }
    fillRect(rig.state, 100, 40, 3, 2, 0, 2);
  }
}

TEST_P(PciLibrary, RegisterWritesLandInResource1AtThePortOffsets) {
  PciRig rig(GetParam());
  rig.model.add({});
  ASSERT_NE(openFrame(rig.state, kDeviceId, 0, nullptr, nullptr), 0);
  outRegister(rig.state, 5, 0x80);  // register 1: the register argument's bits 0-1 count
  outPort16(rig.state, 0xD000 + kLutAddressRegister, 0x8123);
  outPort8(rig.state, 0xD003, 0x0E);
  outPort8(rig.state, 0xD020, 0x44);  // past BAR1: no board decodes it
  std::vector<uint8_t> ports = rig.model.ports("0000:03:00.0");
  ASSERT_EQ(ports.size(), 32u) << "a write past the range must not grow the file";
  EXPECT_EQ(ports[1], 0x80);
  EXPECT_EQ(ports[16], 0x23);
  EXPECT_EQ(ports[17], 0x81);
  EXPECT_EQ(ports[3], 0x0E);

  // Reads come from the same offsets; a port no board decodes reads all ones.
  rig.model.setPort("0000:03:00.0", 2, 0x4F);
  EXPECT_EQ(inPort8(rig.state, 0xD002), 0x4F);
  EXPECT_EQ(readRegister(rig.state, 2), 0x4F);
  EXPECT_EQ(inPort8(rig.state, 0xD020), 0xFF);
  EXPECT_EQ(inDword(rig.state), 0x0E4F8000u);

  // outdw: four registers at once on the direct path; the word request carries it on NT.
  outDword(rig.state, 0x11223344);
  ports = rig.model.ports("0000:03:00.0");
  EXPECT_EQ(ports[0], 0x44);
  EXPECT_EQ(ports[1], 0x33);
  EXPECT_EQ(ports[2], GetParam() ? 0x4F : 0x22);
  EXPECT_EQ(ports[3], GetParam() ? 0x0E : 0x11);
}

TEST_P(PciLibrary, GetPciScansTheConfigurationFiles) {
  PciRig rig(GetParam());
  rig.model.add({.address = "0000:00:1f.0", .vendorId = 0x8086, .deviceId = 0x2918});
  rig.model.add({.address = "0000:05:00.0", .revision = 3, .frameBase = 0xE8000000, .ioBase = 0xC000});
  rig.model.add({.address = "0000:03:00.0"});
  EXPECT_EQ(readPciConfigDirect(rig.state, 0, 0, kDeviceId), kPciIdentity);
  EXPECT_EQ(readPciConfigDirect(rig.state, kPciBar1, 0, kDeviceId), 0xD001u);
  EXPECT_EQ(readPciConfigDirect(rig.state, 8, 1, kDeviceId), 0x04800003u);
  EXPECT_EQ(readPciConfigDirect(rig.state, kPciBar0, 1, kDeviceId), 0xE8000008u);
  EXPECT_EQ(readPciConfigDirect(rig.state, 0, 2, kDeviceId), 0xFFFFFFFFu) << "two boards only";
  // The other device answers the scan with its own identity, which is no board's.
  EXPECT_EQ(readPciConfigDirect(rig.state, 0, 0, 0x2918), 0xFFFFFFFFu);
}

TEST_P(PciLibrary, BoardsAreNumberedInAddressOrderAndOtherDevicesIgnored) {
  PciRig rig(GetParam());
  // Written out of order; a device of another vendor, and one of the vendor with another id.
  rig.model.add({.address = "0000:0a:00.0", .frameBase = 0xE0000000, .ioBase = 0xB000});
  rig.model.add({.address = "0000:02:00.0", .frameBase = 0xE4000000, .ioBase = 0xC000});
  rig.model.add({.address = "0000:01:00.0", .vendorId = 0x10EC, .deviceId = 0x8168});
  rig.model.add({.address = "0000:01:01.0", .deviceId = 0x0A5D});
  uintptr_t base = 0;
  uint16_t io = 0;
  ASSERT_NE(openFrame(rig.state, kDeviceId, 1, &base, &io), 0);
  EXPECT_EQ(io, 0xB000) << "board 1 is the one at bus 0a";
  reinterpret_cast<uint8_t*>(base)[7] = 0x99;
  EXPECT_EQ(rig.model.frame("0000:0a:00.0", 7, 1), std::vector<uint8_t>{0x99});
  EXPECT_EQ(rig.model.frame("0000:02:00.0", 7, 1), std::vector<uint8_t>{0});
  closeFrame(rig.state, base);

  ASSERT_NE(openFrame(rig.state, kDeviceId, 0, &base, &io), 0);
  EXPECT_EQ(io, 0xC000);
  closeFrame(rig.state, base);
  openFrame(rig.state, kDeviceId, 2, &base, &io);
  EXPECT_EQ(base, kNoWindow);
  EXPECT_EQ(io, 0xFFFF);
}

TEST_P(PciLibrary, NoBoardOpensTheDriverWithEveryIndexMissing) {
  PciRig rig(GetParam());
  rig.model.add({.address = "0000:01:00.0", .vendorId = 0x10EC, .deviceId = 0x8168});
  uintptr_t base = 0;
  uint16_t io = 0;
  EXPECT_NE(openFrame(rig.state, kDeviceId, 0, &base, &io), 0);
  EXPECT_EQ(base, kNoWindow);
  EXPECT_EQ(io, 0xFFFF);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, PciLibrary, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Nt" : "Direct";
                         });

// A board whose files are not what a board's are: the driver does not open, and says why.
TEST(PciBoardFiles, BrokenFilesAreRefusedWithWhy) {
  const std::string at = "0000:03:00.0";
  const std::string memory = SysfsModel::resourceLine(0xF4000000, 0xF41FFFFF, 0x42208);
  const std::string io = SysfsModel::resourceLine(0xD000, 0xD01F, 0x40101);
  const std::string none = SysfsModel::resourceLine(0, 0, 0);
  struct Case {
    const char* what;
    std::function<void(SysfsModel&)> breakIt;
    std::string expected;  // in the reason, after the device's directory
  };
  const Case cases[] = {
      {"an empty table", [&](SysfsModel& m) { m.write(at, "resource", ""); }, "/resource: no BAR0"},
      {"a table cut in BAR1's line",
       [&](SysfsModel& m) { m.write(at, "resource", memory + io.substr(0, 30)); }, "/resource: no BAR1"},
      {"a table cut inside a number", [&](SysfsModel& m) { m.write(at, "resource", memory.substr(0, 40)); },
       "/resource: no BAR0"},
      {"no BAR1", [&](SysfsModel& m) { m.write(at, "resource", memory + none + none); },
       "/resource: BAR1 is not a range of I/O ports"},
      {"BAR1 in memory space", [&](SysfsModel& m) { m.write(at, "resource", memory + memory); },
       "/resource: BAR1 is not a range of I/O ports"},
      {"no BAR0", [&](SysfsModel& m) { m.write(at, "resource", none + io); },
       "/resource: BAR0 is not the board's 2 MB of frame memory"},
      {"a 1 MB BAR0",
       [&](SysfsModel& m) {
         m.write(at, "resource", SysfsModel::resourceLine(0xF4000000, 0xF40FFFFF, 0x42208) + io);
       },
       "/resource: BAR0 is not the board's 2 MB of frame memory"},
      {"ports beyond 0xFFFF",
       [&](SysfsModel& m) {
         m.write(at, "resource", memory + SysfsModel::resourceLine(0xFFF0, 0x1000F, 0x40101));
       },
       "/resource: BAR1 is not a range of I/O ports"},
      {"a truncated resource0", [&](SysfsModel& m) { m.write(at, "resource0", std::string(0x100000, '\0')); },
       "/resource0: 1048576 bytes, shorter than the 2 MB of frame memory"},
      {"no resource0", [&](SysfsModel& m) { m.remove(at, "resource0"); },
       "/resource0: No such file or directory"},
      {"no resource1", [&](SysfsModel& m) { m.remove(at, "resource1"); },
       "/resource1: No such file or directory"},
      {"no config", [&](SysfsModel& m) { m.remove(at, "config"); }, "/config: No such file or directory"},
      {"no resource table", [&](SysfsModel& m) { m.remove(at, "resource"); },
       "/resource: No such file or directory"},
  };
  for (const Case& c : cases) {
    for (bool nt : {true, false}) {
      PciRig rig(nt);
      const std::string dir = rig.model.add({.address = at});
      c.breakIt(rig.model);
      std::string reason;
      EXPECT_EQ(rig.drivers.open(nt ? kNtDeviceName : kVxdDeviceName, &reason), nullptr) << c.what;
      EXPECT_TRUE(reason.starts_with(dir + c.expected)) << c.what << ": " << reason;
      // The library sees a driver that cannot be opened; the direct path's ports decode nothing.
      uintptr_t base = 0;
      EXPECT_EQ(openFrame(rig.state, kDeviceId, 0, &base, nullptr), 0) << c.what;
      EXPECT_EQ(rig.ports.in8(0xD000), 0xFF) << c.what;
    }
  }
}

// Runs `body` in a child process with the user and group nobody, whose exit status it returns.
// Root reads and writes any file: the permission check needs a user without that.
int asNobody(const std::function<bool()>& body) {
  pid_t child = fork();
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(77);
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PciBoardFiles, FilesTheUserMayNotOpenAreNamedWithTheUdevRule) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the check as a user the files do not belong to";
  SysfsModel model;
  std::filesystem::permissions(model.root(),
                               std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                   std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                   std::filesystem::perms::others_exec);
  const std::string dir = model.add({});
  // As the kernel makes them without the rule: the identifiers readable, resource0 and resource1
  // root's alone.
  for (const char* file : {"resource0", "resource1"})
    std::filesystem::permissions(dir + "/" + file,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const std::string expected = dir +
                               "/resource0: permission denied (the udev rule 70-tessel.rules gives the group "
                               "tessel read and write access to the board's files)";
  int status = asNobody([&] {
    bool ok = true;
    for (const char* name : {kNtDeviceName, kVxdDeviceName}) {
      PciDrivers drivers(model.root());
      std::string reason;
      ok = drivers.open(name, &reason) == nullptr && reason == expected && ok;
      if (reason != expected) std::fprintf(stderr, "reason: %s\n", reason.c_str());
    }
    return ok;
  });
  if (status == 77) GTEST_SKIP() << "cannot become the user nobody here";
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace tessel::test
