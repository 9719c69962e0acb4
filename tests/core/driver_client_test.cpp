// The typed driver client: each request goes out with its code, its byte count and its argument
// slots as the driver protocol lays them out, and a refused request gives nothing.
#include "platform/driver_client.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "board/board_facts.h"

namespace tessel::test {
namespace {

using namespace tessel::board;
using platform::DriverClient;

// Records the one request it gets and answers with `reply`, or refuses it.
class RecordingDriver final : public platform::DriverHandle {
 public:
  // The call, byte count and first three argument slots are recorded before the refusal check, so
  // a refused request is still logged; only an accepted one gets `reply` written into the block.
  bool ioControl(uint32_t code, platform::DriverRequest& block, uint32_t inBytes) override {
    this->code = code;
    this->inBytes = inBytes;
    // Only slots 0 to 2 are kept, so each case lists exactly three expected slots, with 0 for
    // slots a request leaves unused.
    args = {block.args[0], block.args[1], block.args[2]};
    if (refuse) return false;
    block.reply = reply;
    return true;
  }
  uint32_t code = 0, inBytes = 0;
  std::vector<uintptr_t> args;
  // Any value serves the request test; the width test replaces it with one whose bytes differ at
  // every width.
  uintptr_t reply = 0x1234ABCD;
  bool refuse = false;
};

// Each case sends its request three times: to a recorder that answers, to the same recorder
// refusing, and to no driver at all.
TEST(DriverClient, RequestsCarryTheirCodeBytesAndArguments) {
  struct Case {
    const char* what;
    std::function<bool(const DriverClient&)> send;  // true when an answer came
    uint32_t code, inBytes;
    std::vector<uintptr_t> args;
  };
  // The expected byte counts follow the argument count. Single-argument requests carry 8 bytes,
  // port writes 12 (port and value) and three-argument requests 16. Values are passed unnarrowed:
  // out 8 with 0x1FF still records 0x1FF in slot 1.
  const Case cases[] = {
      {"map",
       [](auto& d) { return d.mapFrameMemory(kDeviceId, 2).has_value(); },
       kMapFrameMemory,
       16,
       {0xFFFFFFFF, kDeviceId, 2}},
      {"unmap", [](auto& d) { return d.unmapFrameMemory(0x7000); }, kUnmapFrameMemory, 8, {0x7000, 0, 0}},
      {"base address",
       [](auto& d) { return d.readBaseAddress(kDeviceId, 1, 1).has_value(); },
       kReadBaseAddress,
       16,
       {kDeviceId, 1, 1}},
      {"PCI config",
       [](auto& d) { return d.readPciConfig(kDeviceId, 0, 0x14).has_value(); },
       kReadPciConfig,
       16,
       {kDeviceId, 0, 0x14}},
      {"in 8", [](auto& d) { return d.inPort8(0x300).has_value(); }, kInPort8, 8, {0x300, 0, 0}},
      {"in 16", [](auto& d) { return d.inPort16(0x300).has_value(); }, kInPort16, 8, {0x300, 0, 0}},
      {"in 32", [](auto& d) { return d.inPort32(0x300).has_value(); }, kInPort32, 8, {0x300, 0, 0}},
      {"out 8", [](auto& d) { return d.outPort8(0x301, 0x1FF); }, kOutPort8, 12, {0x301, 0x1FF, 0}},
      {"out 16",
       [](auto& d) { return d.outPort16(0x300, 0x12345678); },
       kOutPort16,
       12,
       {0x300, 0x12345678, 0}},
      {"9x map",
       [](auto& d) { return d.vxdMapPhysical(0xE0000000).has_value(); },
       kVxdMapPhysical,
       16,
       {0xE0000000, kWindowSize, kVxdMapFlags}},
      {"9x unmap", [](auto& d) { return d.vxdUnmap(0x7000); }, kVxdUnmap, 8, {0x7000, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingDriver driver;
    EXPECT_TRUE(c.send(DriverClient(&driver)));
    EXPECT_EQ(driver.code, c.code);
    EXPECT_EQ(driver.inBytes, c.inBytes);
    EXPECT_EQ(driver.args, c.args);
    // The recorder keeps what the first send logged; the refused send must still report no answer.
    driver.refuse = true;
    EXPECT_FALSE(c.send(DriverClient(&driver)));
    EXPECT_FALSE(c.send(DriverClient(nullptr))) << "no driver";
  }
}

// With reply 0xFFFFFFFF12345678, each read keeps its own width. inPort8 gives 0x78, inPort16 gives
// 0x5678, and inPort32 and readPciConfig give 0x12345678. mapFrameMemory returns all 64 bits.
TEST(DriverClient, ReadsGiveTheirWidthOfTheReply) {
  RecordingDriver driver;
  driver.reply = 0xFFFFFFFF12345678;
  const DriverClient client(&driver);
  EXPECT_EQ(client.inPort8(1), 0x78u);
  EXPECT_EQ(client.inPort16(1), 0x5678u);
  EXPECT_EQ(client.inPort32(1), 0x12345678u);
  EXPECT_EQ(client.readPciConfig(kDeviceId, 0, 0), 0x12345678u);
  EXPECT_EQ(client.mapFrameMemory(kDeviceId, 0), uintptr_t{0xFFFFFFFF12345678}) << "a whole address";
}

}  // namespace
}  // namespace tessel::test
