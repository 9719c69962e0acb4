// Reading the sysfs tables: device addresses as directory names give them, the kernel's resource
// table, whole or cut anywhere, and its list of every device.
#include <gtest/gtest.h>

#include "platform/pci/sysfs_devices.h"
#include "tests/pci/sysfs_model.h"

namespace tessel::test {
namespace {

using platform::pci::PciAddress;
using platform::pci::ResourceRange;

TEST(PciAddress, DirectoryNamesAndTheirOrder) {
  struct Case {
    const char* name;
    bool valid;
    PciAddress address;
  };
  const Case cases[] = {
      {"0000:03:00.0", true, {0, 3, 0, 0}},
      {"0001:ff:1f.7", true, {1, 0xFF, 0x1F, 7}},
      {"10000:00:02.1", true, {0x10000, 0, 2, 1}},
      {"0000:03:20.0", false, {}},
      {"0000:03:00.8", false, {}},
      {"0000:3:00.0", false, {}},
      {"0000:03:00.0x", false, {}},
      {"pci0000:00", false, {}},
      {"..", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    std::optional<PciAddress> a = PciAddress::parse(c.name);
    ASSERT_EQ(a.has_value(), c.valid) << c.name;
    if (!a) continue;
    EXPECT_EQ(*a, c.address) << c.name;
    if (std::string(c.name).size() == 12) EXPECT_EQ(a->text(), c.name);
  }
  // Domain first, then bus, device, function: the order of a configuration scan within a domain.
  EXPECT_LT((PciAddress{0, 0x0A, 0, 0}), (PciAddress{1, 0, 0, 0}));
  EXPECT_LT((PciAddress{0, 2, 0x1F, 7}), (PciAddress{0, 0x0A, 0, 0}));
  EXPECT_LT((PciAddress{0, 2, 1, 0}), (PciAddress{0, 2, 1, 1}));
}

TEST(ResourceTable, KernelLinesAndTablesCutAnywhere) {
  const std::string memory = SysfsModel::resourceLine(0xF4000000, 0xF41FFFFF, 0x42208);
  const std::string io = SysfsModel::resourceLine(0xD000, 0xD01F, 0x40101);
  const std::string none = SysfsModel::resourceLine(0, 0, 0);
  std::vector<ResourceRange> ranges = platform::pci::parseResourceTable(memory + io + none);
  ASSERT_EQ(ranges.size(), 3u);
  EXPECT_EQ(ranges[0].start, 0xF4000000u);
  EXPECT_EQ(ranges[0].size(), 0x200000u);
  EXPECT_TRUE(ranges[0].isMemory());
  EXPECT_FALSE(ranges[0].isIo());
  EXPECT_TRUE(ranges[1].isIo());
  EXPECT_EQ(ranges[1].size(), 32u);
  EXPECT_FALSE(ranges[2].present());
  EXPECT_EQ(ranges[2].size(), 0u);

  // Cut at every byte, the table gives the whole lines before the cut and nothing made up.
  const std::string table = memory + io;
  for (size_t cut = 0; cut <= table.size(); ++cut) {
    const size_t whole = cut / memory.size();
    EXPECT_EQ(platform::pci::parseResourceTable(table.substr(0, cut)).size(), whole) << cut;
  }
  // Lines not in the kernel's format end the table there.
  for (const char* bad : {"0xf4000000 0xf41fffff 0x42208\n", "0x00000000f4000000 0x00000000f41fffff\n",
                          "0x00000000f400000g 0x00000000f41fffff 0x0000000000042208\n",
                          "0x00000000f4000000\t0x00000000f41fffff 0x0000000000042208\n"})
    EXPECT_TRUE(platform::pci::parseResourceTable(std::string(bad) + io).empty()) << bad;
  // A range that ends before it starts is none.
  EXPECT_FALSE(
      platform::pci::parseResourceTable(SysfsModel::resourceLine(0xD01F, 0xD000, 0x40101))[0].present());
}

TEST(DeviceList, TellsTheBoardByItsIdsAndRefusesOtherText) {
  // Lines as the kernel writes them: bus and function, the ids, the interrupt, the ranges.
  const std::string host = "0000\t80860d57\t0\t               0\t               0\n";
  const std::string disk = "0008\t1af41042\t0b\t      4000080004\t               0\n";
  const std::string board = "0318\t1d7a0a5c\t10\t        f4000008\t            d001\n";
  EXPECT_EQ(platform::pci::boardInDeviceList(host + disk), false);
  EXPECT_EQ(platform::pci::boardInDeviceList(host + board + disk), true);
  // The vendor's other device, and the board's device id under another vendor, are no board.
  EXPECT_EQ(platform::pci::boardInDeviceList("0318\t1d7a0a5d\t10\n0320\t1d7b0a5c\t10\n"), false);
  // Text the list never holds, or a list cut inside a line, says nothing either way: the caller
  // then looks at the devices one by one.
  const std::string whole = host + board;
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    if (cut == host.size()) continue;
    EXPECT_EQ(platform::pci::boardInDeviceList(whole.substr(0, cut)), std::nullopt) << cut;
  }
  EXPECT_EQ(platform::pci::boardInDeviceList("0318 1d7a0a5c 10\n"), std::nullopt);
  EXPECT_EQ(platform::pci::boardInDeviceList("0318\t1d7a0a5\t10\n"), std::nullopt);
}

}  // namespace
}  // namespace tessel::test
