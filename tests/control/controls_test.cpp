// The controls module on simulated boards, called directly: assignments read, refused with nothing
// applied or applied, every control's value as set takes it, the status JSON as tesselctl printed
// it before the module existed (checked fixtures), and the list of boards.
#include "lib/control/controls.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "lib/control/status_format.h"
#include "lib/panel/settings_file.h"
#include "lib/tessel.h"
#include "tests/panel/panel_rig.h"

namespace tessel::test {
namespace {

using control::SetOutcome;

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A status without its registers as read: register 0 shows the field toggle, which the clock moves.
std::string withoutRegisters(std::string status) {
  const size_t at = status.find("\"registers\": [");
  if (at != std::string::npos) status.erase(at, status.find('\n', at) - at);
  return status;
}

// The module as tesselctl and the exports use it, on the rig's board: a fresh board-control state
// (a new process), the model opened on the board, the assignments applied.
SetOutcome set(PanelRig& rig, const std::vector<std::string>& texts) {
  std::string why;
  const auto assignments = control::readAssignments(texts, why);
  if (!assignments) return {SetOutcome::Kind::Refused, why};
  const int revision = rig.library.boardControl.boardRevision;
  rig.library.boardControl = BoardControlState{};
  rig.library.boardControl.boardRevision = revision;
  panel::PanelModel model(rig.library, rig.port, rig.identity());
  return control::applyAssignments(model, rig.library, rig.port, *assignments);
}

control::BoardStatus status(PanelRig& rig) {
  const int revision = rig.library.boardControl.boardRevision;
  rig.library.boardControl = BoardControlState{};  // a new process starts with the initial state
  rig.library.boardControl.boardRevision = revision;
  return control::readBoardStatus(rig.library, rig.port, rig.identity());
}

// The registers of the board as they read back, under the register-image mask (the opening's probes
// write registers 1 and 2 and put back what they read).
uint32_t image(PanelRig& rig) {
  sim::Board& b = rig.store.machine().board(0);
  return ((b.read(0, 2) & board::kRegisters01ReadMask) | ((b.read(2, 1) & board::kAveragingCodeMask) << 16) |
          ((b.read(3, 1) & board::kWritePageModeMask) << 24));
}

std::string value(PanelRig& rig, std::string_view name) {
  std::string why;
  auto text = control::controlValue(status(rig), name, why);
  EXPECT_TRUE(text) << name << ": " << why;
  return text.value_or("");
}

TEST(ControlAssignments, UnreadableOnesSayWhy) {
  const std::pair<std::string, std::string> cases[] = {
      {"format", "'format' is not NAME=VALUE"},
      {"bogus=1", "unknown name 'bogus' (tesselctl --help lists them)"},
      {"count=3", "count=3: unknown value; count takes 2, 4, 8, 16, 32, 64, 128, 256"},
      {"gamma=10", "gamma=10: unknown value; gamma takes 0.01 to 9.99, at most two decimals"},
      {"display=none",
       "display=none: unknown value; display takes live, frame, superimpose (the panel has no "
       "choice of none)"},
      {"integration-count=0",
       "integration-count=0: unknown value; integration-count takes 1 to 1800 (frames)"},
      {"integration-count=1801",
       "integration-count=1801: unknown value; integration-count takes 1 to 1800 (frames)"},
      {"integration-count=12x",
       "integration-count=12x: unknown value; integration-count takes 1 to 1800 (frames)"},
  };
  for (const auto& [text, says] : cases) {
    std::string why;
    EXPECT_FALSE(control::readAssignments({"format=frame", text}, why)) << text;
    EXPECT_EQ(why, says);
  }
  std::string why;
  const auto read = control::readAssignments({"integration-count=1800", "format=odd"}, why);
  ASSERT_TRUE(read) << why;
  EXPECT_EQ((*read)[0].integrationCount, 1800);
  EXPECT_TRUE((*read)[0].events.empty());
  EXPECT_EQ(control::splitWords("  a=1\tb=2\n c=3 "), (std::vector<std::string>{"a=1", "b=2", "c=3"}));
}

struct SetCase {
  sim::MachineConfig config;
  std::vector<std::string> assignments;
  SetOutcome::Kind kind;
  std::string says;  // in the refusal
};

TEST(ControlSet, RefusalsApplyNothingAndAcceptedOnesReachTheBoard) {
  const SetCase cases[] = {
      {boardConfig(5), {"format=frame", "averaging=average", "count=256"}, SetOutcome::Kind::Done, ""},
      {boardConfig(5),
       {"format=frame", "count=16"},
       SetOutcome::Kind::Refused,
       "count=16: the board cannot take it: the count applies to averaging=average only"},
      {boardConfig(5),
       {"format=frame", "precision=10", "page=2"},
       SetOutcome::Kind::Refused,
       "page=2: the board cannot take it: the memory has no such page in 10-bit precision"},
      {boardConfig(5),
       {"format=frame", "write-page=dual1"},
       SetOutcome::Kind::Refused,
       "write-page=dual1: a mode of boards before revision 5; this board (revision 5) has samebank0 and "
       "samebank1"},
      {boardConfig(4),
       {"format=frame", "lut=gamma"},
       SetOutcome::Kind::Refused,
       "lut=gamma: the board cannot take it: the panel of a board of revision 4 has no such control"},
      {boardConfig(5, false),
       {"format=frame", "integration-count=9"},
       SetOutcome::Kind::Refused,
       "integration-count=9: the board cannot take it: no averaging unit is fitted"},
      {boardConfig(5, true, false),
       {"averaging=average", "count=128"},
       SetOutcome::Kind::Refused,
       "count=128: the board cannot take it: the averaging unit counts up to 64"},
      {boardConfig(5), {"format=odd", "integration-count=40"}, SetOutcome::Kind::Done, ""},
  };
  for (const SetCase& c : cases) {
    PanelRig rig(c.config);
    rig.writeSettingsFile("PORT_D0=00000000\nINTG_NO=00000003\nGAMMA=1.25\n");
    const uint32_t before = image(rig);
    const SetOutcome outcome = set(rig, c.assignments);
    EXPECT_EQ(outcome.kind, c.kind) << c.assignments.back() << ": " << outcome.why;
    EXPECT_EQ(outcome.why, c.says);
    if (c.kind != SetOutcome::Kind::Done) {
      EXPECT_EQ(image(rig), before) << c.assignments.back();
      EXPECT_EQ(rig.settingsFile(), "PORT_D0=00000000\nINTG_NO=00000003\nGAMMA=1.25\n");
      continue;
    }
    // The board takes each assignment: get gives back what was set.
    for (const std::string& assignment : c.assignments) {
      const size_t equals = assignment.find('=');
      EXPECT_EQ(value(rig, assignment.substr(0, equals)), assignment.substr(equals + 1)) << assignment;
    }
  }
}

TEST(ControlSet, TheIntegrationCountKeepsTheSettingsFilesOtherLines) {
  PanelRig rig(boardConfig(5));
  rig.writeSettingsFile("PORT_D0=00030110\nINTG_NO=00000002\nGAMMA=1.25\n");
  ASSERT_EQ(set(rig, {"integration-count=300"}).kind, SetOutcome::Kind::Done);
  EXPECT_EQ(rig.settingsFile(), "PORT_D0=00030110\nINTG_NO=0000012c\nGAMMA=1.25\n");
  EXPECT_EQ(panel::readIntegrationCount(platform::systemFiles()), 300);

  // Without a file, the board's registers go with it, as settings save writes them.
  std::filesystem::remove(rig.store.dir() + "/tessel.dfn");
  ASSERT_EQ(set(rig, {"format=frame", "integration-count=16"}).kind, SetOutcome::Kind::Done);
  BoardControlState written;
  panel::readSettings(written, platform::systemFiles());
  EXPECT_EQ(written.integrationCount, 16);
  EXPECT_EQ(written.registerImage & 0x06, 0u) << "the file goes first, with the format the board had";
  EXPECT_EQ(value(rig, "format"), "frame");

  // A file that cannot be replaced fails the whole before any register is written.
  std::filesystem::remove(rig.store.dir() + "/tessel.dfn");
  std::filesystem::create_directory(rig.store.dir() + "/tessel.dfn");
  const uint32_t before = image(rig);
  const SetOutcome outcome = set(rig, {"format=odd", "integration-count=8"});
  EXPECT_EQ(outcome.kind, SetOutcome::Kind::Failed);
  EXPECT_EQ(outcome.why, "the integration count cannot be written to tessel.dfn");
  EXPECT_EQ(image(rig), before);
}

TEST(ControlGet, EveryNameHasAValueSetTakesBack) {
  // A board of revision 4 has every control but the look-up table's.
  PanelRig rig(boardConfig(4));
  ASSERT_EQ(set(rig, {"format=even", "precision=10", "display=superimpose", "aux-image=on",
                      "position-correction=off", "burst=on", "camera=on", "averaging=average", "count=8",
                      "write-page=dual0", "integration-count=12"})
                .kind,
            SetOutcome::Kind::Done);
  const std::map<std::string_view, std::string> expected = {{"format", "even"},
                                                            {"precision", "10"},
                                                            {"display", "superimpose"},
                                                            {"aux-image", "on"},
                                                            {"position-correction", "off"},
                                                            {"page", "0"},
                                                            {"burst", "on"},
                                                            {"camera", "on"},
                                                            {"continuous", "off"},
                                                            {"averaging", "average"},
                                                            {"count", "8"},
                                                            {"gamma", "2.20"},
                                                            {"write-page", "dual0"},
                                                            {"integration-count", "12"}};
  for (std::string_view name : control::kControlNames) {
    std::string why;
    const auto got = control::controlValue(status(rig), name, why);
    if (name == "lut") {
      EXPECT_FALSE(got);
      EXPECT_EQ(why, "the look-up table's registers are write-only: which table is loaded cannot be read");
      continue;
    }
    ASSERT_TRUE(got) << name << ": " << why;
    EXPECT_EQ(*got, expected.at(name)) << name;
    // The gamma is shown on every board; only boards from revision 5 take one.
    const SetOutcome back = set(rig, {std::string(name) + "=" + *got});
    EXPECT_EQ(back.kind, name == "gamma" ? SetOutcome::Kind::Refused : SetOutcome::Kind::Done)
        << name << back.why;
  }
  std::string why;
  EXPECT_FALSE(control::controlValue(status(rig), "bogus", why));
  EXPECT_EQ(why, "unknown name 'bogus' (tesselctl --help lists them)");
  EXPECT_FALSE(control::isControlName("bogus"));
  // The count averaging=average resumes when it is off; integrate shows as itself.
  ASSERT_EQ(set(rig, {"averaging=integrate"}).kind, SetOutcome::Kind::Done);
  EXPECT_EQ(value(rig, "averaging"), "integrate");
  EXPECT_EQ(value(rig, "count"), "2");
}

// What tesselctl status --json printed for these boards before its vocabulary moved into the
// library (tests/control/fixtures), field by field but the raw registers.
TEST(ControlStatus, JsonIsWhatTesselctlPrintedBefore) {
  struct Fixture {
    const char* file;
    sim::MachineConfig config;
    const char* settings;  // tessel.dfn, or none
    std::vector<std::string> assignments;
  };
  const Fixture fixtures[] = {
      {"status_rev5_full.json",
       boardConfig(5),
       nullptr,
       {"format=frame", "precision=10", "display=superimpose", "averaging=average", "count=128",
        "camera=on"}},
      {"status_rev4_half.json",
       boardConfig(4, true, false, true, false),
       nullptr,
       {"format=odd", "display=frame", "precision=10", "aux-image=on", "position-correction=off",
        "burst=on"}},
      {"status_rev5_bare_settings_file.json",
       boardConfig(5, false, true, false),
       "PORT_D0=00000000\nINTG_NO=00000010\nGAMMA=1.50\n",
       {"format=even", "page=1", "display=live"}},
  };
  for (const Fixture& f : fixtures) {
    PanelRig rig(f.config);
    if (f.settings != nullptr) rig.writeSettingsFile(f.settings);
    ASSERT_EQ(set(rig, f.assignments).kind, SetOutcome::Kind::Done) << f.file;
    const std::string expected =
        readFile(std::string(TESSEL_TEST_SOURCE_DIR) + "/tests/control/fixtures/" + f.file);
    ASSERT_FALSE(expected.empty()) << f.file;
    EXPECT_EQ(withoutRegisters(control::statusJson(status(rig))), withoutRegisters(expected)) << f.file;
  }
}

TEST(ControlList, EveryBoardWithItsUnitsAndState) {
  sim::MachineConfig config = boardConfig(5, true, true, true, false);
  config.boardCount = 3;
  SimStore store(config);
  SimLibrary library(store, true);
  store.setReg(0, TESSEL_REG0_CAPTURE_START | TESSEL_REG0_CONTINUOUS, 2);  // board 2 captures
  std::vector<control::ListedBoard> boards;
  ASSERT_EQ(control::listBoards(library.state().env, true, boards), TESSEL_OK);
  ASSERT_EQ(boards.size(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(boards[i].status.board, static_cast<int32_t>(i));
    EXPECT_EQ(boards[i].status.ioBase, sim::ioBaseOf(i));
    EXPECT_EQ(boards[i].refusedAccesses, 0u);
  }
  const std::string json = control::boardsJson(boards);
  EXPECT_NE(json.find("\"memory\": 1048576"), std::string::npos) << json;
  EXPECT_NE(json.find("\"state\": \"capturing\""), std::string::npos) << json;
  const std::string text = control::boardsText(boards);
  EXPECT_NE(text.find("board 0: revision 5, sim, I/O base D000, memory 1 MB, units averaging extended-counts "
                      "write-page, idle\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("board 2: revision 5, sim, I/O base D200, memory not probed, capturing\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(control::boardsJson({}), "[]\n");

  // A driver that refuses requests is not a machine without boards; one that is gone is no driver.
  store.machine().setRefusePeriod(1);
  EXPECT_EQ(control::listBoards(library.state().env, true, boards), TESSEL_E_REMOVED);
  store.machine().setRefusePeriod(0);
  store.machine().setPlugged(false);
  EXPECT_EQ(control::listBoards(library.state().env, true, boards), TESSEL_E_NO_DRIVER);
}

}  // namespace
}  // namespace tessel::test
