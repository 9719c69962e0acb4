// Reading the sysfs tables: device addresses as directory names give them, and the kernel's
// resource table, whole or cut anywhere.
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

}  // namespace
}  // namespace tessel::test
