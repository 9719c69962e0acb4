// tesselctl list, get and integration-count as a user runs them, and the integrating mode that
// lasts from one command to the next.
#include <gtest/gtest.h>

#include "tests/tesselctl/tesselctl_rig.h"
#include "tests/tools/python_json.h"

namespace tessel::test {
namespace {

TEST(TesselctlList, EveryBoardAsJsonAndText) {
  sim::MachineConfig config = boardConfig(4, true, false, true, false);
  config.boardCount = 2;
  CtlRig rig(config);
  rig.store.setReg(0, TESSEL_REG0_CAPTURE_START | TESSEL_REG0_CONTINUOUS, 1);  // board 1 captures
  ProgramResult list = rig.ctl({"list", "--json"});
  ASSERT_EQ(list.status, 0) << list.errors;
  EXPECT_EQ(
      pythonJson(rig.store.dir(), list.output,
                 {"[(b['index'], b['backend'], b['revision'], b['panel'], b['memory'], b['io_base'], "
                  "b['physical_base'], b['state']) for b in d]",
                  "d[0]['units'], d[1]['units']"}),
      (std::vector<std::string>{
          "[(0, 'sim', 4, 101, 1048576, 'D000', 'E0000000', 'idle'), (1, 'sim', 4, 101, None, 'D100', "
          "'E1000000', 'capturing')]",
          "{'averaging': True, 'extended_counts': False, 'write_page': True, 'full_memory': False} None"}));

  ProgramResult text = rig.ctl({"--board", "1", "list"});  // --board does not narrow the list
  ASSERT_EQ(text.status, 0) << text.errors;
  EXPECT_EQ(text.output,
            "board 0: revision 4, sim, I/O base D000, memory 1 MB, units averaging write-page, idle\n"
            "board 1: revision 4, sim, I/O base D100, memory not probed, capturing\n");
  EXPECT_EQ(rig.ctl({"list", "--json", "now"}).status, 2);
  EXPECT_EQ(rig.ctl({"list", "--text"}).status, 2);
}

TEST(TesselctlGet, EachNameAsSetTakesItAndItsRefusals) {
  CtlRig rig;
  ASSERT_EQ(
      rig.ctl({"set", "format=odd", "display=frame", "averaging=average", "count=64", "integration-count=9"})
          .status,
      0);
  const std::pair<const char*, const char*> values[] = {
      {"format", "odd\n"}, {"display", "frame\n"}, {"averaging", "average\n"},
      {"count", "64\n"},   {"precision", "8\n"},   {"integration-count", "9\n"},
      {"gamma", "2.20\n"}, {"page", "0\n"},        {"continuous", "off\n"}};
  for (const auto& [name, value] : values) {
    ProgramResult got = rig.ctl({"get", name});
    EXPECT_EQ(got.status, 0) << name << ": " << got.errors;
    EXPECT_EQ(got.output, value) << name;
  }
  struct Refusal {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const Refusal refusals[] = {
      {{"get"}, 2, "tesselctl: get: no NAME given\n"},
      {{"get", "bogus"}, 2, "tesselctl: unknown name 'bogus' (tesselctl --help lists them)\n"},
      {{"get", "format", "precision"}, 2, "tesselctl: get: unexpected 'precision'\n"},
      {{"get", "lut"},
       1,
       "tesselctl: the look-up table's registers are write-only: which table is loaded cannot be read\n"},
  };
  for (const Refusal& r : refusals) {
    ProgramResult got = rig.ctl(r.args);
    EXPECT_EQ(got.status, r.status) << r.args.back();
    EXPECT_EQ(got.errors, r.says);
    EXPECT_EQ(got.output, "");
  }
}

// 10-bit level of frame-memory pixel (x, y) of a mixed-field frame on page 0.
uint32_t level(CtlRig& rig, uint32_t x, uint32_t y) {
  const uint8_t* pixel = rig.store.frame() + y * 2 * 1024 + 2 * x;
  return pixel[0] | pixel[1] << 8;
}

TEST(TesselctlIntegration, TheModeLastsAndEachCaptureSumsTheCount) {
  CtlRig rig;
  connectInput(rig.store, sim::InputKind::Flat, 100);
  ASSERT_EQ(rig.ctl({"set", "precision=10", "averaging=integrate", "integration-count=3"}).status, 0);
  EXPECT_NE(rig.settingsFile().find("INTG_NO=00000003\n"), std::string::npos) << rig.settingsFile();
  for (int capture = 0; capture < 2; ++capture) {
    // The mode held for a while before the capture: the capture still sums 3 frames.
    sim::Board& board = rig.store.machine().board(0);
    const uint32_t start = board.field();
    while (board.field() - start < 40) board.read(0, 1);
    ProgramResult shot = rig.ctl({"capture"});
    ASSERT_EQ(shot.status, 0) << shot.errors;
    EXPECT_EQ(level(rig, 320, 200), 300u) << "capture " << capture;
    EXPECT_EQ(rig.ctl({"get", "averaging"}).output, "integrate\n") << "capture " << capture;
  }
  ProgramResult status = rig.ctl({"status"});
  EXPECT_NE(status.output.find("averaging            integrate\n"), std::string::npos) << status.output;

  // The count is the settings file's: the capture calls and the panel read it from there too.
  ASSERT_EQ(rig.ctl({"set", "integration-count=2"}).status, 0);
  ASSERT_EQ(rig.ctl({"capture"}).status, 0);
  EXPECT_EQ(level(rig, 320, 200), 200u);
  EXPECT_EQ(rig.ctl({"set", "integration-count=1801"}).status, 2);
  EXPECT_EQ(rig.ctl({"get", "integration-count"}).output, "2\n");
}

}  // namespace
}  // namespace tessel::test
