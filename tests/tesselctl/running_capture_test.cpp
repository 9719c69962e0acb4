// tesselctl while a continuous capture runs: no command moves the capture to another page or
// writes a frame anywhere but the page it captures to, and what cannot be learnt without the
// probes is refused with that reason, never with a false one. The fast clock advances the fields
// with the reads of register 0, so a probe that waits two fields lets the capture write a frame
// at once: the fault shows every time.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/tesselctl/tesselctl_rig.h"

namespace tessel::test {
namespace {

using board::kPageSize;

bool captureRunning(CtlRig& rig) { return (rig.store.reg(0) & board::kCaptureStart) != 0; }

// Pages 1-3 filled with a pattern no capture writes (every byte its own offset's low bits, in
// steps the picture does not take).
void markOtherPages(CtlRig& rig) {
  uint8_t* memory = rig.store.frame();
  for (uint32_t i = kPageSize; i < board::kWindowSize; ++i) memory[i] = static_cast<uint8_t>(i * 7 + 3);
}

// The first offset of pages 1-3 that lost the pattern, or none.
std::optional<uint32_t> firstChangedOutsidePage0(CtlRig& rig) {
  const uint8_t* memory = rig.store.frame();
  for (uint32_t i = kPageSize; i < board::kWindowSize; ++i)
    if (memory[i] != static_cast<uint8_t>(i * 7 + 3)) return i;
  return std::nullopt;
}

struct CommandCase {
  std::vector<std::string> args;
  bool captureGoesOn;  // false: the command ends the continuous capture, as it says
};

TEST(TesselctlUnderACapture, NoCommandWritesAFrameOutsideTheCapturesPage) {
  const std::vector<CommandCase> commands = {
      {{"status"}, true},
      {{"set", "burst=off"}, true},
      {{"set", "camera=on", "burst=on"}, true},
      {{"set", "page=0"}, true},
      {{"set", "averaging=off"}, true},
      {{"lut", "off"}, true},
      {{"lut", "invert"}, true},
      {{"lut", "gamma", "1.8"}, true},
      {{"settings", "save", "saved.dfn"}, true},
      {{"settings", "save"}, true},
      {{"capture", "--continuous", "on"}, true},
      {{"capture"}, false},  // the one shot ends it and captures into page 0
      {{"settings", "load", "page0.dfn"}, false},
      {{"set", "continuous=off"}, false},
      {{"capture", "--continuous", "off"}, false},
  };
  for (const bool fullMemory : {true, false}) {
    SCOPED_TRACE(fullMemory ? "full memory" : "half memory");
    CtlRig rig(boardConfig(5, true, true, true, fullMemory));
    // Frame format, live image, page 0.
    std::ofstream(rig.store.dir() + "/page0.dfn") << "PORT_D0=0000000e\n";
    ASSERT_EQ(rig.ctl({"set", "format=frame", "display=live", "page=0"}).status, 0);
    for (const CommandCase& c : commands) {
      std::string command = "tesselctl";
      for (const std::string& arg : c.args) command += " " + arg;
      SCOPED_TRACE(command);
      if (!captureRunning(rig)) {
        ASSERT_EQ(rig.ctl({"capture", "--continuous", "on"}).status, 0);
      }
      ASSERT_TRUE(captureRunning(rig));
      markOtherPages(rig);
      const ProgramResult r = rig.ctl(c.args);
      EXPECT_EQ(r.status, 0) << r.errors;
      // A later frame of the capture, had it been moved, would land outside page 0 as well.
      rig.store.reg(0);
      const std::optional<uint32_t> changed = firstChangedOutsidePage0(rig);
      EXPECT_FALSE(changed) << "frame memory changed at 0x" << std::hex << changed.value_or(0);
      EXPECT_EQ(rig.store.reg(1) & board::kAccessPageMask, 0);
      EXPECT_EQ(captureRunning(rig), c.captureGoesOn);
    }
  }
}

// Under a running capture, a command writes only what it changes itself: no probe of register 1
// or 2 and nothing put back after one.
TEST(TesselctlUnderACapture, CommandsWriteOnlyTheirOwnChange) {
  CtlRig rig;
  ASSERT_EQ(rig.ctl({"set", "format=frame", "page=1"}).status, 0);
  ASSERT_EQ(rig.ctl({"capture", "--continuous", "on"}).status, 0);
  ProgramResult burst = rig.ctl({"--trace", "set", "burst=on"});
  ASSERT_EQ(burst.status, 0) << burst.errors;
  // Register 1 as it was (page 1) with the burst bit.
  EXPECT_EQ(readTrace(burst.errors).writes, (std::vector<RegisterWrite>{{1, 0x05, 1}}));
  ProgramResult save = rig.ctl({"--trace", "settings", "save"});
  ASSERT_EQ(save.status, 0) << save.errors;
  EXPECT_EQ(save.errors, "");
  ProgramResult off = rig.ctl({"--trace", "capture", "--continuous", "off"});
  ASSERT_EQ(off.status, 0) << off.errors;
  // Register 0 as it was, without the start and continuous bits.
  EXPECT_EQ(readTrace(off.errors).writes, (std::vector<RegisterWrite>{{0, 0x06, 1}}));
  EXPECT_FALSE(captureRunning(rig));
}

// Without the page probe the upper pages are offered only when register 1 shows that the memory
// holds them; otherwise the refusal says why it cannot tell, and nothing is written.
TEST(TesselctlUnderACapture, PagesTheRegistersCannotShowAreRefusedWithTheReason) {
  for (const bool fullMemory : {true, false}) {
    SCOPED_TRACE(fullMemory ? "full memory" : "half memory");
    CtlRig rig(boardConfig(5, true, true, true, fullMemory));
    ASSERT_EQ(rig.ctl({"set", "page=1"}).status, 0);
    ASSERT_EQ(rig.ctl({"capture", "--continuous", "on"}).status, 0);
    const uint32_t registers = rig.registers();
    for (const char* page : {"page=2", "page=3"}) {
      ProgramResult r = rig.ctl({"set", page});
      EXPECT_EQ(r.status, 2) << page;
      EXPECT_NE(r.errors.find("a capture is running"), std::string::npos) << r.errors;
      EXPECT_EQ(r.errors.find("no such page"), std::string::npos) << r.errors;
      EXPECT_EQ(rig.registers(), registers);
    }
    ProgramResult counts = rig.ctl({"set", "averaging=average", "count=256"});
    EXPECT_EQ(counts.status, 2);
    EXPECT_NE(counts.errors.find("a capture is running"), std::string::npos) << counts.errors;
    // Page 0 and page 1 every memory has in 8-bit precision.
    EXPECT_EQ(rig.ctl({"set", "page=0"}).status, 0);
    EXPECT_EQ(rig.ctl({"set", "page=1"}).status, 0);
    EXPECT_TRUE(captureRunning(rig));
    ASSERT_EQ(rig.ctl({"capture", "--continuous", "off"}).status, 0);
    // Without a capture the probe answers as before.
    EXPECT_EQ(rig.ctl({"set", "page=3"}).status, fullMemory ? 0 : 2);
  }
  // A capture on page 2 shows the upper page bit: the memory is full, page 3 is there.
  CtlRig rig;
  ASSERT_EQ(rig.ctl({"set", "page=2"}).status, 0);
  ASSERT_EQ(rig.ctl({"capture", "--continuous", "on"}).status, 0);
  ProgramResult three = rig.ctl({"set", "page=3"});
  EXPECT_EQ(three.status, 0) << three.errors;
  EXPECT_EQ(rig.store.reg(1) & board::kAccessPageMask, 3);
}

}  // namespace
}  // namespace tessel::test
