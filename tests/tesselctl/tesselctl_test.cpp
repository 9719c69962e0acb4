// tesselctl as a program on simulated boards: set writes what the panel model writes for the same
// events, refusals write nothing, status round-trips through JSON, settings move between boards,
// captures end, and the board that cannot be bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "lib/panel/board_control.h"
#include "tests/tesselctl/tesselctl_rig.h"
#include "tests/tools/python_json.h"

namespace tessel::test {
namespace {

using panel::PanelEvent;
using panel::PanelModel;
namespace id = panel::id;

struct SetCase {
  std::vector<std::string> assignments;
  std::vector<PanelEvent> events;  // what a person does on the panel for the same change
};

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Runs `tesselctl --trace set` on the board, puts the registers back as they were, and gives the
// model, opened on the board as tesselctl opens it, the case's events: the writes must be the same.
void expectModelWrites(CtlRig& rig, const SetCase& c) {
  const uint32_t before = rig.registers();
  ProgramResult r = rig.ctl(concat({"--trace", "set"}, c.assignments));
  ASSERT_EQ(r.status, 0) << r.errors;
  const Trace trace = readTrace(r.errors);
  ASSERT_TRUE(trace.wellFormed) << r.errors;

  for (int n = 0; n < 4; ++n) rig.store.setReg(n, static_cast<uint8_t>(before >> (8 * n)));
  rig.port.take();
  rig.port.lutWrites = 0;
  const int revision = rig.library.boardControl.boardRevision;
  rig.library.boardControl = BoardControlState{};  // a new process starts with the initial state
  rig.library.boardControl.boardRevision = revision;
  PanelModel model(rig.library, rig.port, rig.identity());
  model.openOnBoard();
  for (const PanelEvent& event : c.events) model.handle(event);
  EXPECT_EQ(trace.writes, rig.port.writes);
  EXPECT_EQ(trace.lutWrites, rig.port.lutWrites);
}

TEST(TesselctlSet, EveryNameAndValueWritesWhatThePanelModelWrites) {
  using E = PanelEvent;
  std::vector<SetCase> newer = {
      {{"format=even"}, {E::click(id::kSeparateEven)}},
      {{"format=odd"}, {E::click(id::kSeparateOdd)}},
      {{"format=frame"}, {E::click(id::kSeparateFrame)}},
      {{"format=mix"}, {E::click(id::kMix)}},
      {{"precision=10"}, {E::check(id::kTenBit, true)}},
      {{"precision=8"}, {E::check(id::kTenBit, false)}},
      {{"display=live"}, {E::click(id::kLiveImage)}},
      {{"display=superimpose"}, {E::click(id::kSuperimpose)}},
      {{"display=frame"}, {E::click(id::kFrameImage)}},
      {{"page=3"}, {E::click(id::kPage3)}},
      {{"page=2"}, {E::click(id::kPage2)}},
      {{"page=1"}, {E::click(id::kPage1)}},
      {{"page=0"}, {E::click(id::kPage0)}},
      {{"burst=on"}, {E::check(id::kBurst, true)}},
      {{"burst=off"}, {E::check(id::kBurst, false)}},
      {{"camera=on"}, {E::check(id::kCameraConnect, true)}},
      {{"camera=off"}, {E::check(id::kCameraConnect, false)}},
      {{"continuous=on"}, {E::check(id::kContinuous, true)}},
      {{"continuous=off"}, {E::check(id::kContinuous, false)}},
      {{"averaging=integrate"}, {E::click(id::kIntegrate)}},
      {{"averaging=average"}, {E::click(id::kAverage)}},
      {{"averaging=off"}, {E::click(id::kAveragingOff)}},
      {{"lut=invert"}, {E::click(id::kLutInvert)}},
      {{"lut=gamma"}, {E::click(id::kLutGamma)}},
      {{"gamma=1.8", "lut=gamma"}, {E::position(id::kGammaUpDown, 180), E::click(id::kLutGamma)}},
      {{"lut=gamma", "gamma=0.45"}, {E::click(id::kLutGamma), E::position(id::kGammaUpDown, 45)}},
      {{"gamma=9.99"}, {E::position(id::kGammaUpDown, 999)}},
      {{"lut=off"}, {E::click(id::kLutOff)}},
      {{"write-page=exclusive0"}, {E::click(id::kWritePage0)}},
      {{"write-page=exclusive1"}, {E::click(id::kWritePage1)}},
      {{"write-page=samebank0"}, {E::click(id::kDualPage0)}},
      {{"write-page=samebank1"}, {E::click(id::kDualPage1)}},
      {{"write-page=off"}, {E::click(id::kWritePageOff)}},
      {{"format=odd", "precision=10", "page=1", "camera=on"},
       {E::click(id::kSeparateOdd), E::check(id::kTenBit, true), E::click(id::kPage1),
        E::check(id::kCameraConnect, true)}},
  };
  for (int count = 1; count <= 8; ++count)
    newer.push_back({{"averaging=average", "count=" + std::to_string(1 << count)},
                     {E::click(id::kAverage), E::position(id::kCountUpDown, count - 1)}});
  const std::vector<SetCase> older = {
      {{"precision=10", "aux-image=on"}, {E::check(id::kTenBit, true), E::check(id::kAuxImage, true)}},
      {{"aux-image=off"}, {E::check(id::kAuxImage, false)}},
      {{"position-correction=off"}, {E::check(id::kPositionCorrection, false)}},
      {{"position-correction=on"}, {E::check(id::kPositionCorrection, true)}},
      {{"precision=8", "write-page=dual1"}, {E::check(id::kTenBit, false), E::click(id::kDualPage1)}},
      {{"write-page=dual0"}, {E::click(id::kDualPage0)}},
  };
  for (const auto& [revision, cases] : {std::pair{5, newer}, std::pair{4, older}}) {
    CtlRig rig(boardConfig(static_cast<uint32_t>(revision)));
    for (const SetCase& c : cases) {
      SCOPED_TRACE("revision " + std::to_string(revision) + ": " + c.assignments[0]);
      expectModelWrites(rig, c);
    }
  }
}

TEST(TesselctlSet, ChangesReachTheBoard) {
  CtlRig rig;
  ProgramResult r = rig.ctl({"set", "format=frame", "display=superimpose", "page=2", "burst=on",
                             "averaging=average", "count=16", "write-page=exclusive1", "lut=invert"});
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.output, "");
  // Format 3, display 3, page 2 with burst, code 4 of the averaging unit, write-page mode 3.
  EXPECT_EQ(rig.image(), 0x03040600u | 0x1E);
  EXPECT_EQ(rig.lut(0), 1023);
  EXPECT_EQ(rig.lut(1023), 0);
}

struct Refusal {
  std::vector<std::string> args;
  std::string message;  // a part of the message on standard error
};

// Each refusal ends with status 2, says why on standard error and leaves registers and look-up
// table as a status left them.
void expectRefusals(CtlRig& rig, const std::vector<Refusal>& refusals) {
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.args.empty() ? std::string("(none)") : refusal.args.back());
    ASSERT_EQ(rig.ctl({"status"}).status, 0);
    const uint32_t registers = rig.registers();
    const std::vector<uint16_t> table = rig.lutTable();
    ProgramResult r = rig.ctl(refusal.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.errors.find(refusal.message), std::string::npos) << r.errors;
    EXPECT_TRUE(r.errors.starts_with("tesselctl: ")) << r.errors;
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(rig.registers(), registers);
    EXPECT_EQ(rig.lutTable(), table);
  }
}

TEST(TesselctlSet, RefusesWhatTheBoardCannotTakeAndWritesNothing) {
  CtlRig newer(boardConfig(5));
  ASSERT_EQ(newer.ctl({"set", "lut=invert", "format=even"}).status, 0);
  expectRefusals(newer, {
                            {{"set", "foo=1"}, "unknown name 'foo'"},
                            {{"set", "format"}, "'format' is not NAME=VALUE"},
                            {{"set", "format=weird"}, "format takes mix, even, odd, frame"},
                            {{"set", "display=none"}, "no choice of none"},
                            {{"set", "count=3"}, "count takes 2, 4"},
                            {{"set", "gamma=10"}, "0.01 to 9.99"},
                            {{"set", "gamma=1.234"}, "at most two decimals"},
                            {{"set", "gamma=0.00"}, "0.01 to 9.99"},
                            {{"set", "page=-1"}, "page takes 0, 1, 2, 3"},
                            {{"set", "format=odd", "page=9"}, "page takes"},
                            {{"set", "format=odd", "write-page=dual0"}, "boards before revision 5"},
                            {{"set", "format=odd", "precision=10", "page=2"}, "no such page in 10-bit"},
                            {{"set", "precision=10", "write-page=exclusive1"}, "10-bit precision"},
                            {{"set", "averaging=off", "count=16"}, "averaging=average only"},
                            {{"set", "aux-image=on"}, "revision 5 has no such control"},
                            {{"set", "position-correction=off"}, "has no such control"},
                            {{"set", "lut=gamma", "lut=foo"}, "lut takes off, invert, gamma"},
                            {{"lut", "gamma", "1.234"}, "at most two decimals"},
                        });
  CtlRig older(boardConfig(4));
  expectRefusals(older, {
                            {{"set", "write-page=samebank1"}, "boards from revision 5"},
                            {{"set", "lut=gamma"}, "revision 4 has no such control"},
                            {{"lut", "invert"}, "has no such control"},
                            {{"set", "gamma=2"}, "has no such control"},
                            {{"set", "aux-image=on"}, "needs 10-bit precision"},
                        });
  CtlRig bare(boardConfig(5, false, false, false, false));
  expectRefusals(bare, {
                           {{"set", "page=2"}, "no such page"},
                           {{"set", "averaging=average"}, "no averaging unit"},
                           {{"set", "count=2"}, "no averaging unit"},
                           {{"set", "write-page=exclusive0"}, "no write-page function"},
                       });
  CtlRig shortUnit(boardConfig(5, true, false));
  expectRefusals(shortUnit, {{{"set", "averaging=average", "count=128"}, "counts up to 64"}});
}

TEST(TesselctlCommandLine, UsageErrorsAndHelp) {
  CtlRig rig;
  expectRefusals(rig, {
                          {{}, "no command"},
                          {{"frobnicate"}, "unknown command"},
                          {{"status", "--bogus"}, "unexpected '--bogus'"},
                          {{"set"}, "no NAME=VALUE"},
                          {{"lut"}, "lut takes off, invert, or gamma"},
                          {{"lut", "invert", "2.0"}, "unexpected '2.0'"},
                          {{"capture", "--continuous", "maybe"}, "--continuous on|off"},
                          {{"settings", "copy"}, "save or load"},
                          {{"--board", "x", "status"}, "not a board number"},
                          {{"status", "--board"}, "needs a board number"},
                      });
  ProgramResult help = rig.ctl({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* name :
       {"format=", "precision=", "display=", "aux-image=", "position-correction=", "page=", "burst=",
        "camera=", "continuous=", "averaging=", "count=", "lut=", "gamma=", "write-page="})
    EXPECT_NE(help.output.find(std::string("  ") + name), std::string::npos) << name;
  ProgramResult version = rig.ctl({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, "tesselctl (Tessel) 1.0.0\n");
}

TEST(TesselctlBinding, UnboundBoardIsStatusOneAndUsageStillTwo) {
  CtlRig rig;
  ProgramResult missing = rig.ctl({"--board", "1", "status"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.errors, "tesselctl: there is no board 1\n");
  rig.store.machine().setPlugged(false);
  ProgramResult unplugged = rig.ctl({"set", "burst=on"});
  EXPECT_EQ(unplugged.status, 1);
  // The driver's own reason follows: here the simulated driver that is not loaded.
  EXPECT_EQ(unplugged.errors,
            "tesselctl: the board driver cannot be opened (TSDEV.SYS): the driver is not loaded (tesselsim "
            "unplug)\n");
  // A wrong name is found before the board is looked for.
  EXPECT_EQ(rig.ctl({"set", "burst=maybe"}).status, 2);
  rig.store.machine().setPlugged(true);
}

// The library reads a refused request as a missing board; tesselctl names the refusal.
TEST(TesselctlBinding, ARefusingDriverIsNotAMissingBoard) {
  CtlRig rig;
  rig.store.machine().setRefusePeriod(1);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"status"}, std::vector<std::string>{"--board", "1", "set", "burst=on"}}) {
    ProgramResult refused = rig.ctl(args);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.output, "");
    EXPECT_EQ(refused.errors, "tesselctl: the driver refused the request for the I/O base of board " +
                                  std::string(args[0] == "status" ? "0" : "1") +
                                  " (a board removed, or a driver that refuses requests)\n");
  }
  rig.store.machine().setRefusePeriod(0);
  EXPECT_EQ(rig.ctl({"--board", "1", "status"}).errors, "tesselctl: there is no board 1\n");
}

// Runs python3's JSON parser on `json` and gives what each expression makes of the object `d`, a
// line each.
std::vector<std::string> fromJson(CtlRig& rig, const std::string& json,
                                  const std::vector<std::string>& expressions) {
  return pythonJson(rig.store.dir(), json, expressions);
}

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

TEST(TesselctlStatus, JsonParsesAndItsSetListGivesTheImageToAnotherBoard) {
  sim::MachineConfig config = boardConfig(5);
  config.boardCount = 2;
  CtlRig rig(config);
  ASSERT_EQ(rig.ctl({"set", "format=even", "display=superimpose", "page=3", "burst=on", "camera=on",
                     "averaging=average", "count=32", "write-page=exclusive1"})
                .status,
            0);
  ProgramResult status = rig.ctl({"status", "--json"});
  ASSERT_EQ(status.status, 0) << status.errors;
  const std::vector<std::string> lines =
      fromJson(rig, status.output,
               {"d['memory_format'], d['precision'], d['display_source'], d['access_page'], d['burst'], "
                "d['camera_connect'], d['averaging'], d['averaging_count'], d['write_page'], d['lut'], "
                "d['gamma'], d['units'], d['capture_running'], d['revision']",
                "d['register_image']", "' '.join(d['set'])"});
  ASSERT_EQ(lines.size(), 3u) << status.output;
  EXPECT_EQ(lines[0],
            "even 8 superimpose 3 True True average 32 exclusive1 None 2.2 {'averaging': True, "
            "'extended_counts': True, 'write_page': True, 'full_memory': True} False 5");
  const std::string image = lines[1];
  char expected[16];
  std::snprintf(expected, sizeof expected, "%08X", rig.image());
  EXPECT_EQ(image, expected);

  const std::vector<std::string> set = words(lines[2]);
  ASSERT_FALSE(set.empty());
  ASSERT_EQ(rig.ctl(concat({"--board", "1", "set"}, set)).status, 0);
  EXPECT_EQ(rig.image(1), rig.image(0));
  ProgramResult other = rig.ctl({"--board", "1", "status", "--json"});
  EXPECT_EQ(fromJson(rig, other.output, {"d['register_image'], d['board']"}),
            std::vector<std::string>{image + " 1"});
}

TEST(TesselctlStatus, TextShowsTheDecodedRegisters) {
  CtlRig rig(boardConfig(4, false, false, true, false));
  ASSERT_EQ(
      rig.ctl({"set", "format=odd", "display=live", "position-correction=off", "write-page=dual1"}).status,
      0);
  ProgramResult r = rig.ctl({"status"});
  ASSERT_EQ(r.status, 0);
  for (const char* line :
       {"revision             4 (panel 101)\n", "memory format        odd\n", "display source       live\n",
        "position correction  off\n", "write page           dual1\n", "averaging            off\n",
        "look-up table        not readable (write-only registers)\n", "gamma                2.20 (default)\n",
        "units                averaging no, extended counts no, write page yes, full memory no\n"})
    EXPECT_NE(r.output.find(line), std::string::npos) << line << r.output;
}

TEST(TesselctlStatus, GammaNamesTheSettingsFileOnlyWhenOneWasRead) {
  CtlRig rig(boardConfig(5));
  rig.writeSettingsFile("GAMMA=1.75\n");
  ProgramResult fromFile = rig.ctl({"status"});
  ASSERT_EQ(fromFile.status, 0) << fromFile.errors;
  EXPECT_NE(fromFile.output.find("gamma                1.75 (tessel.dfn)\n"), std::string::npos)
      << fromFile.output;
  // A directory of that name is no settings file.
  std::filesystem::remove(rig.store.dir() + "/tessel.dfn");
  std::filesystem::create_directory(rig.store.dir() + "/tessel.dfn");
  ProgramResult directory = rig.ctl({"status"});
  ASSERT_EQ(directory.status, 0) << directory.errors;
  EXPECT_NE(directory.output.find("gamma                2.20 (default)\n"), std::string::npos)
      << directory.output;
}

TEST(TesselctlSettings, SaveThenLoadOnAnotherBoardGivesTheImageUnderTheMask) {
  sim::MachineConfig config = boardConfig(5);
  config.boardCount = 2;
  CtlRig rig(config);
  ASSERT_EQ(rig.ctl({"set", "format=frame", "display=live", "page=2", "camera=on", "averaging=average",
                     "count=128", "write-page=samebank1"})
                .status,
            0);
  rig.writeSettingsFile("GAMMA=1.50\nINTG_NO=00000010\n");
  ASSERT_EQ(rig.ctl({"settings", "save", "board0.dfn"}).status, 0);
  ASSERT_EQ(rig.ctl({"settings", "save"}).status, 0);
  char line[32];
  std::snprintf(line, sizeof line, "PORT_D0=%08x\n", rig.image(0));
  std::ifstream saved(rig.store.dir() + "/board0.dfn");
  const std::string text(std::istreambuf_iterator<char>(saved), {});
  // The board's registers; gamma and integration count of the file replaced (none: the initial).
  EXPECT_EQ(text, std::string(line) + "INTG_NO=00000002\nGAMMA=2.20\n");
  // tessel.dfn kept its own.
  EXPECT_EQ(rig.settingsFile(), std::string(line) + "INTG_NO=00000010\nGAMMA=1.50\n");

  ASSERT_NE(rig.image(1), rig.image(0));
  ProgramResult load = rig.ctl({"--board", "1", "settings", "load", "board0.dfn"});
  ASSERT_EQ(load.status, 0) << load.errors;
  EXPECT_EQ(rig.image(1) & board::kRegisterImageMask, rig.image(0) & board::kRegisterImageMask);

  ProgramResult missing = rig.ctl({"settings", "load", "absent.dfn"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.errors, "tesselctl: the settings file absent.dfn cannot be read\n");
  ProgramResult unwritable = rig.ctl({"settings", "save", "no/such/dir.dfn"});
  EXPECT_EQ(unwritable.status, 1);
}

TEST(TesselctlCapture, OneShotEndsAndContinuousRunsOnUnderOtherChanges) {
  CtlRig rig;
  auto running = [&] { return (rig.store.reg(0) & board::kCaptureStart) != 0; };
  ASSERT_EQ(rig.ctl({"set", "page=0", "format=frame"}).status, 0);
  std::fill(rig.store.frame(), rig.store.frame() + board::kPageSize, uint8_t{0});
  ProgramResult shot = rig.ctl({"--trace", "capture"});
  ASSERT_EQ(shot.status, 0) << shot.errors;
  // The board's video input reached the access page.
  EXPECT_NE(std::count(rig.store.frame(), rig.store.frame() + board::kPageSize, uint8_t{0}),
            static_cast<long>(board::kPageSize));
  // Register 0 as it was, with the start bit: (0x06 & 0x7E) | 1.
  EXPECT_NE(shot.errors.find("write8 0 0x07\n"), std::string::npos) << shot.errors;
  EXPECT_FALSE(running());

  ASSERT_EQ(rig.ctl({"capture", "--continuous", "on"}).status, 0);
  EXPECT_TRUE(running());
  // Register 0 is not written when the change lies elsewhere: the capture goes on.
  ASSERT_EQ(rig.ctl({"set", "camera=on", "averaging=off"}).status, 0);
  EXPECT_TRUE(running());
  ProgramResult status = rig.ctl({"status", "--json"});
  EXPECT_EQ(fromJson(rig, status.output, {"d['capture_running'], d['units'], d['write_page_present']"}),
            std::vector<std::string>{"True None True"});
  // A change of register 0 stops it, as on the panel.
  ASSERT_EQ(rig.ctl({"set", "format=odd"}).status, 0);
  EXPECT_FALSE(running());
  ASSERT_EQ(rig.ctl({"capture", "--continuous", "on"}).status, 0);
  ASSERT_EQ(rig.ctl({"capture", "--continuous", "off"}).status, 0);
  EXPECT_FALSE(running());
}

TEST(TesselctlFaults, EachFailingBoardEndsWithItsMessage) {
  CtlRig rig;
  sim::Machine& machine = rig.store.machine();
  machine.setFault(sim::Fault::CaptureStuck, true);
  ProgramResult stuck = rig.ctl({"capture"});
  EXPECT_EQ(stuck.status, 1);
  EXPECT_EQ(stuck.errors,
            "tesselctl: the board did not end the capture within its frames and some to spare\n");
  machine.setFault(sim::Fault::CaptureStuck, false);

  machine.setFault(sim::Fault::AveragingUnitLost, true);
  machine.setFault(sim::Fault::WritePageLost, true);
  expectRefusals(rig, {{{"set", "averaging=integrate"}, "no averaging unit is fitted"},
                       {{"set", "write-page=exclusive1"}, "no write-page function"}});
  machine.setFault(sim::Fault::AveragingUnitLost, false);
  machine.setFault(sim::Fault::WritePageLost, false);

  // A driver that refuses requests: nothing is shown as if the board had answered.
  machine.setRefusePeriod(3);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"status", "--json"},
                                               std::vector<std::string>{"set", "burst=on", "camera=on"}}) {
    ProgramResult refused = rig.ctl(args);
    EXPECT_EQ(refused.status, 1) << args[0];
    EXPECT_EQ(refused.output, "") << args[0];
    EXPECT_NE(refused.errors.find("register accesses: what the board holds is not known"), std::string::npos)
        << refused.errors;
  }
  machine.setRefusePeriod(0);

  machine.setFault(sim::Fault::BoardRemoved, true);
  ProgramResult removed = rig.ctl({"status"});
  EXPECT_EQ(removed.status, 1);
  EXPECT_EQ(removed.output, "");
}

// A board whose capture never ends: the busy bit reads set whatever is written.
class StuckCapturePort final : public panel::RegisterPort {
 public:
  explicit StuckCapturePort(panel::RegisterPort& board) : board_(board) {}
  uint64_t reads = 0;
  uint8_t read8(uint16_t offset) override {
    ++reads;
    const uint8_t value = board_.read8(offset);
    return offset == board::kRegister0 ? value | board::kCaptureStart : value;
  }
  uint16_t read16(uint16_t offset) override { return board_.read16(offset); }
  void write8(uint16_t offset, uint8_t value) override { board_.write8(offset, value); }
  void write16(uint16_t offset, uint16_t value) override { board_.write16(offset, value); }

 private:
  panel::RegisterPort& board_;
};

TEST(TesselctlCapture, TheModelReportsACaptureThatDidNotEnd) {
  CtlRig rig;
  StuckCapturePort stuck(rig.port);
  PanelModel model(rig.library, stuck, rig.identity());
  model.openOnBoard();
  EXPECT_TRUE(model.captureEnded());
  model.handle(PanelEvent::click(id::kOneShot));
  EXPECT_FALSE(model.captureEnded());
  // Bounded: the frames of the capture and some to spare, a fast-clock field being 8 reads.
  EXPECT_LT(stuck.reads, 1000u);
  EXPECT_FALSE(model.state(id::kOneShot)->pressed);
}

}  // namespace
}  // namespace tessel::test
