// The panel model as tables of events and what they write and show: opening on both templates,
// the command table, the page and write-page buttons, the up-downs at their ends, a board without
// an averaging unit, closing in gamma mode, and saving then reopening.
#include "lib/panel/panel_model.h"

#include <gtest/gtest.h>

#include "lib/panel/board_control.h"
#include "tests/panel/panel_rig.h"

namespace tessel::test {
namespace {

using namespace tessel::panel;
using W = RegisterWrite;
using E = PanelEvent;

const ControlState& at(const PanelModel& model, int controlId) {
  const ControlState* control = model.state(controlId);
  if (control == nullptr) throw std::runtime_error("no control " + std::to_string(controlId));
  return *control;
}

// The ids of a group's checked radios, and of its enabled ones.
std::vector<int> checkedOf(const PanelModel& model, std::initializer_list<int> ids) {
  std::vector<int> out;
  for (int i : ids)
    if (at(model, i).checked) out.push_back(i);
  return out;
}
std::vector<int> enabledOf(const PanelModel& model, std::initializer_list<int> ids) {
  std::vector<int> out;
  for (int i : ids)
    if (at(model, i).enabled) out.push_back(i);
  return out;
}

#define PAGES id::kPage0, id::kPage1, id::kPage2, id::kPage3
#define WRITE_PAGES id::kWritePageOff, id::kWritePage0, id::kWritePage1, id::kDualPage0, id::kDualPage1
#define AVERAGING                                                                                           \
  id::kAveragingGroup, id::kAveragingOff, id::kAverage, id::kCountLabel, id::kCountValue, id::kCountUpDown, \
      id::kIntegrate

TEST(PanelOpening, WithoutSettingsOnTheDefaultBoard) {
  PanelRig rig;
  std::vector<W> writes;
  auto model = rig.open(&writes);
  EXPECT_EQ(model->dialogTemplate().id, kNewerPanel);
  EXPECT_EQ(model->title(), "Tessel ｺﾝﾄﾛｰﾙ ﾊﾟﾈﾙ ･ ﾎﾞｰﾄﾞ 0");
  // Probes of the averaging unit and its counts, the averaging mode, the page probe, the write
  // page, registers 0 and 1 with bit 15.
  EXPECT_EQ(
      writes,
      (std::vector<W>{{2, 0x09, 1}, {2, 0x40, 1}, {2, 0x08, 1}, {1, 0x03, 1}, {3, 0x08, 1}, {0, 0x8000, 2}}));
  EXPECT_EQ(checkedOf(*model, {id::kMix, id::kSeparateEven, id::kSeparateOdd, id::kSeparateFrame}),
            std::vector<int>{id::kMix});
  EXPECT_EQ(checkedOf(*model, {id::kLiveImage, id::kFrameImage, id::kSuperimpose}), std::vector<int>{});
  EXPECT_EQ(checkedOf(*model, {id::kLutOff, id::kLutInvert, id::kLutGamma}), std::vector<int>{id::kLutOff});
  EXPECT_EQ(checkedOf(*model, {AVERAGING}), std::vector<int>{id::kAveragingOff});
  EXPECT_EQ(enabledOf(*model, {AVERAGING}),
            (std::vector<int>{id::kAveragingGroup, id::kAveragingOff, id::kAverage, id::kIntegrate}));
  EXPECT_EQ(checkedOf(*model, {PAGES}), std::vector<int>{id::kPage0});
  EXPECT_EQ(checkedOf(*model, {WRITE_PAGES}), std::vector<int>{id::kWritePageOff});
  EXPECT_EQ(at(*model, id::kGammaValue).text, "2.20");
  EXPECT_EQ(at(*model, id::kGammaUpDown).position, 220);
  EXPECT_EQ(at(*model, id::kGammaUpDown).maximum, 999);
  EXPECT_EQ(at(*model, id::kCountValue).text, "2");
  EXPECT_EQ(at(*model, id::kCountUpDown).maximum, 7);
  EXPECT_EQ(at(*model, id::kPhysicalBase).text, "E0000000");
  EXPECT_EQ(at(*model, id::kIoBase).text, "D000");
  EXPECT_EQ(at(*model, id::kRegisterImage).text, "00000000");
  EXPECT_EQ(model->state(id::kAuxImage), nullptr) << "template 102 has no auxiliary image";
  EXPECT_EQ(model->state(id::kPositionCorrection), nullptr);
}

TEST(PanelOpening, SettingsSetEveryControlAndAreRestored) {
  PanelRig rig(boardConfig(4));
  // Separate odd, live image, aux image, correction off; camera, page 1; averaging 32; dual 1.
  rig.writeSettingsFile("PORT_D0=0505416c\nINTG_NO=00000004\nGAMMA=1.50\n");
  std::vector<W> writes;
  auto model = rig.open(&writes);
  EXPECT_EQ(model->dialogTemplate().id, kOlderPanel);
  EXPECT_EQ(
      writes,
      (std::vector<W>{{2, 0x09, 1}, {2, 0x40, 1}, {2, 0x0D, 1}, {1, 0x03, 1}, {3, 0x0D, 1}, {0, 0xC16C, 2}}));
  EXPECT_TRUE(at(*model, id::kSeparateOdd).checked);
  EXPECT_TRUE(at(*model, id::kLiveImage).checked);
  EXPECT_TRUE(at(*model, id::kAuxImage).checked);
  EXPECT_FALSE(at(*model, id::kPositionCorrection).checked);
  EXPECT_TRUE(at(*model, id::kCameraConnect).checked);
  EXPECT_TRUE(at(*model, id::kAverage).checked);
  EXPECT_EQ(at(*model, id::kCountValue).text, "32");
  EXPECT_EQ(at(*model, id::kCountUpDown).position, 4);
  EXPECT_TRUE(at(*model, id::kCountUpDown).enabled);
  EXPECT_EQ(checkedOf(*model, {PAGES}), std::vector<int>{id::kPage1});
  EXPECT_EQ(checkedOf(*model, {WRITE_PAGES}), std::vector<int>{id::kDualPage1});
  EXPECT_EQ(at(*model, id::kRegisterImage).text, "0505416C");
  EXPECT_EQ(rig.registers() & board::kRegisterImageMask, 0x0505416Cu);
}

TEST(PanelOpening, OnTheBoardTakesItsRegistersAndPutsBackOnlyWhatTheProbesChanged) {
  PanelRig rig(boardConfig(4));
  // The file's image differs from the board's; only its gamma and integration count count.
  rig.writeSettingsFile("PORT_D0=0505416c\nINTG_NO=00000004\nGAMMA=1.50\n");
  // Separate-even format showing frame memory; page 2, camera; averaging 8 frames; write page 0
  // exclusive. No capture runs.
  rig.store.setReg(0, 0x12);
  rig.store.setReg(1, 0x42);
  rig.store.setReg(2, 0x0B);
  rig.store.setReg(3, 0x0A);
  auto model = std::make_unique<PanelModel>(rig.library, rig.port, rig.identity());
  model->openOnBoard();
  // The probes, register 2's mode and register 1 put back; registers 0 and 3 are not written.
  EXPECT_EQ(rig.port.take(),
            (std::vector<W>{{2, 0x09, 1}, {2, 0x40, 1}, {2, 0x0B, 1}, {1, 0x03, 1}, {1, 0xC2, 1}}));
  EXPECT_TRUE(model->unitsProbed());
  EXPECT_EQ(rig.library.boardControl.registerImage, 0x02034212u);
  EXPECT_EQ(rig.library.boardControl.averagingIndex, 3);
  EXPECT_EQ(rig.library.boardControl.gamma, 1.5);
  EXPECT_EQ(rig.library.boardControl.integrationCount, 4);
  EXPECT_TRUE(at(*model, id::kSeparateEven).checked);
  EXPECT_TRUE(at(*model, id::kFrameImage).checked);
  EXPECT_TRUE(at(*model, id::kCameraConnect).checked);
  EXPECT_EQ(checkedOf(*model, {PAGES}), std::vector<int>{id::kPage2});
  EXPECT_EQ(at(*model, id::kCountValue).text, "8");
  EXPECT_EQ(at(*model, id::kCountUpDown).maximum, 7);
  EXPECT_EQ(checkedOf(*model, {WRITE_PAGES}), std::vector<int>{id::kWritePage0});
  EXPECT_EQ(at(*model, id::kRegisterImage).text, "02034212");
}

// Under a running capture the probes would move it (the page probe to page 3) or change its
// averaging: the opening writes nothing and takes what the registers show.
TEST(PanelOpening, OnTheBoardUnderACaptureWritesNothing) {
  struct Case {
    uint8_t register1, register2;
    bool memoryKnown, countsKnown;
    std::vector<int> enabledPages;
    int countMaximum;
  };
  const Case cases[] = {
      // Page 2 shows full memory; code 3 says nothing of counts beyond 64.
      {0x42, 0x0B, true, false, {id::kPage0, id::kPage1, id::kPage2, id::kPage3}, 5},
      // Page 1 says nothing of the memory; an extended code (256 frames) shows the extended unit.
      {0x41, 0x4E, false, true, {id::kPage0, id::kPage1}, 7},
  };
  for (const Case& c : cases) {
    PanelRig rig(boardConfig(4));
    rig.store.setReg(1, c.register1);
    rig.store.setReg(2, c.register2);
    rig.store.setReg(3, 0x0A);
    rig.store.setReg(0, 0x93);  // a continuous capture in separate-even format
    rig.port.take();
    auto model = std::make_unique<PanelModel>(rig.library, rig.port, rig.identity());
    model->openOnBoard();
    EXPECT_EQ(rig.port.take(), std::vector<W>{});
    EXPECT_NE(rig.store.reg(0) & board::kCaptureStart, 0);
    EXPECT_FALSE(model->unitsProbed());
    EXPECT_EQ(model->memoryKnown(), c.memoryKnown);
    EXPECT_EQ(model->countsKnown(), c.countsKnown);
    EXPECT_EQ(enabledOf(*model, {PAGES}), c.enabledPages);
    EXPECT_TRUE(at(*model, id::kAverage).checked) << "the unit shows in register 2 without a probe";
    EXPECT_EQ(at(*model, id::kCountUpDown).maximum, c.countMaximum);
    EXPECT_EQ(checkedOf(*model, {WRITE_PAGES}), std::vector<int>{id::kWritePage0});
  }
}

// The full opening restores register 0, which ends a running capture anyway: it is ended first,
// so that the page probe that follows cannot send it to page 3.
TEST(PanelOpening, EndsARunningCaptureBeforeTheProbes) {
  PanelRig rig;
  rig.writeSettingsFile("PORT_D0=00000016\n");
  rig.store.setReg(0, 0x81);
  rig.port.take();
  std::vector<W> writes;
  auto model = rig.open(&writes);
  EXPECT_EQ(writes, (std::vector<W>{{0, 0x00, 1},
                                    {2, 0x09, 1},
                                    {2, 0x40, 1},
                                    {2, 0x08, 1},
                                    {1, 0x03, 1},
                                    {3, 0x08, 1},
                                    {0, 0x8016, 2}}));
  EXPECT_EQ(rig.store.reg(0) & board::kCaptureStart, 0);
}

TEST(PanelOpening, SameBankModeShowsOnlyOnNewerBoards) {
  for (uint32_t revision : {4u, 5u}) {
    PanelRig rig(boardConfig(revision));
    rig.writeSettingsFile("PORT_D0=06000000\n");
    auto model = rig.open();
    const std::vector<int> expected = revision >= 5 ? std::vector<int>{id::kDualPage0} : std::vector<int>{};
    EXPECT_EQ(checkedOf(*model, {WRITE_PAGES}), expected) << "revision " << revision;
    if (revision >= 5) {
      EXPECT_EQ(at(*model, id::kDualPage0).text, "ﾍﾟｰｼﾞ ０（同一ﾊﾞﾝｸ）(&6)");
    }
  }
}

// Each command on a board whose registers 0 and 1 hold every bit the commands keep.
TEST(PanelCommands, WriteWhatTheTableSays) {
  struct Case {
    uint32_t revision;
    E event;
    std::vector<W> writes;
  };
  const Case cases[] = {
      {5, E::click(id::kSeparateEven), {{0, 0x7A, 1}}},
      {5, E::click(id::kSeparateFrame), {{0, 0x7E, 1}}},
      {5, E::click(id::kTenBit), {{1, 0xF7, 1}}},
      {5, E::click(id::kLiveImage), {{0, 0x6E, 1}}},
      {5, E::click(id::kFrameImage), {{0, 0x76, 1}}},
      {5, E::click(id::kSuperimpose), {{0, 0x7E, 1}}},
      {5, E::click(id::kCameraConnect), {{1, 0xF7, 1}}},
      {5, E::check(id::kCameraConnect, false), {{1, 0xB7, 1}}},
      {5, E::click(id::kBurst), {{1, 0x77, 1}}},
      {5, E::click(id::kPage2), {{1, 0x76, 1}}},
      {5, E::click(id::kPage0), {{1, 0x74, 1}}},
      {5, E::click(id::kContinuous), {{0, 0xFF, 1}}},
      {5, E::click(id::kAveragingOff), {{2, 0x08, 1}}},
      {5, E::click(id::kAverage), {{2, 0x09, 1}}},
      {5, E::click(id::kIntegrate), {{2, 0x0F, 1}}},
      {5, E::click(id::kWritePageOff), {{3, 8, 1}}},
      {5, E::click(id::kWritePage0), {{3, 10, 1}}},
      {5, E::click(id::kWritePage1), {{3, 11, 1}}},
      {5, E::click(id::kDualPage0), {{3, 14, 1}}},
      {5, E::click(id::kDualPage1), {{3, 15, 1}}},
      {4, E::click(id::kDualPage0), {{3, 12, 1}}},
      {4, E::click(id::kDualPage1), {{3, 13, 1}}},
      {4, E::click(id::kPositionCorrection), {{0, 0x7E, 1}}},
      {4, E::click(id::kAuxImage), {}},  // enabled only in 10-bit precision
      {4, E::click(id::kLutGamma), {}},  // template 101 has no look-up table
      {5, E::check(id::kMix, false), {}},
      {5, E::click(id::kCountValue), {}},
      {5, E::click(9999), {}},
  };
  for (const Case& c : cases) {
    PanelRig rig(boardConfig(c.revision));
    auto model = rig.open();
    rig.store.setReg(0, 0x7E);
    rig.store.setReg(1, 0x77);
    model->handle(c.event);
    EXPECT_EQ(rig.port.take(), c.writes) << "revision " << c.revision << ", control " << c.event.id;
  }
}

TEST(PanelCommands, RegisterCommandsStopContinuousCaptureOnTheScreen) {
  PanelRig rig;
  auto model = rig.open();
  model->handle(E::click(id::kContinuous));
  EXPECT_TRUE(at(*model, id::kContinuous).checked);
  model->takeChanged();
  model->handle(E::click(id::kFrameImage));
  EXPECT_FALSE(at(*model, id::kContinuous).checked);
  const std::vector<int> changed = model->takeChanged();
  EXPECT_NE(std::find(changed.begin(), changed.end(), id::kContinuous), changed.end());
  EXPECT_NE(std::find(changed.begin(), changed.end(), id::kRegisterImage), changed.end())
      << "the register display follows the read-back";
  EXPECT_EQ(at(*model, id::kRegisterImage).text, "00000010");
}

TEST(PanelCommands, OneShotIsPressedWhileItCaptures) {
  PanelRig rig;
  auto model = rig.open();
  model->handle(E::click(id::kContinuous));
  std::vector<std::pair<int, bool>> seen;
  model->setObserver([&](int controlId) {
    if (controlId == id::kOneShot) seen.emplace_back(controlId, at(*model, id::kOneShot).pressed);
    if (controlId == id::kContinuous) seen.emplace_back(controlId, at(*model, id::kContinuous).checked);
  });
  rig.port.take();
  model->handle(E::click(id::kOneShot));
  EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{
                      {id::kOneShot, true}, {id::kContinuous, false}, {id::kOneShot, false}}));
  EXPECT_EQ(rig.port.take(), (std::vector<W>{{0, 0x01, 1}}));
}

// Page buttons by the page probe and the saved precision: what is enabled and which is checked.
TEST(PageButtons, FollowPrecisionAndFullMemory) {
  struct Case {
    bool fullMemoryBoard;
    const char* settings;
    bool fullMemory;
    std::vector<int> enabled;
    int checked;
  };
  const Case cases[] = {
      {true, "PORT_D0=00000300", true, {PAGES}, id::kPage3},
      {true, "PORT_D0=00001300", true, {id::kPage0, id::kPage1}, id::kPage1},  // 10-bit, page 3 shows as 1
      {false, "PORT_D0=00001300", false, {id::kPage0}, id::kPage1},  // half memory: one 10-bit frame
      {false, "PORT_D0=00000200", false, {id::kPage0, id::kPage1}, id::kPage0},
  };
  for (const Case& c : cases) {
    PanelRig rig(boardConfig(4, true, true, true, c.fullMemoryBoard));
    rig.writeSettingsFile(c.settings);
    auto model = rig.open();
    EXPECT_EQ(rig.library.boardControl.fullMemory, c.fullMemory) << c.settings;
    EXPECT_EQ(enabledOf(*model, {PAGES}), c.enabled) << c.settings;
    EXPECT_EQ(checkedOf(*model, {PAGES}), std::vector<int>{c.checked}) << c.settings;
    const bool tenBit = std::string(c.settings).find("13") != std::string::npos;
    EXPECT_EQ(at(*model, id::kAuxImage).enabled, tenBit) << c.settings;
    EXPECT_EQ(at(*model, id::kDualPage1).enabled, !tenBit) << c.settings;
    EXPECT_EQ(at(*model, id::kWritePage1).enabled, !tenBit) << c.settings;
  }
}

TEST(PageButtons, TenBitSwitchWritesNeitherPageNorWritePage) {
  PanelRig rig;
  rig.writeSettingsFile("PORT_D0=05000300\n");  // page 3, write page 1 dual
  auto model = rig.open();
  EXPECT_EQ(checkedOf(*model, {PAGES}), std::vector<int>{id::kPage3});
  model->handle(E::click(id::kTenBit));
  EXPECT_EQ(rig.port.take(), (std::vector<W>{{1, 0x93, 1}}));
  EXPECT_EQ(enabledOf(*model, {PAGES}), (std::vector<int>{id::kPage0, id::kPage1}));
  EXPECT_EQ(checkedOf(*model, {PAGES}), std::vector<int>{id::kPage1});
  EXPECT_EQ(checkedOf(*model, {WRITE_PAGES}), std::vector<int>{id::kDualPage0}) << "mode 5 in 10-bit is 4";
  model->handle(E::click(id::kTenBit));
  EXPECT_EQ(rig.port.take(), (std::vector<W>{{1, 0x83, 1}}));
  EXPECT_EQ(enabledOf(*model, {PAGES}), (std::vector<int>{PAGES}));
  EXPECT_EQ(checkedOf(*model, {PAGES}), std::vector<int>{id::kPage3}) << "one page button at a time";
}

TEST(UpDowns, GammaAtItsEnds) {
  struct Case {
    int position;
    double gamma;
    const char* shown;
    uint16_t entry512;
  };
  const Case cases[] = {
      {1, 0.01, "0.01", 0},       {999, 9.99, "9.99", 955}, {0, 0.01, "0.01", 0},
      {70000, 9.99, "9.99", 955}, {220, 2.2, "2.20", 747},
  };
  for (const Case& c : cases) {
    PanelRig rig;
    auto model = rig.open();
    model->handle(E::click(id::kLutGamma));
    EXPECT_EQ(rig.port.lutWrites, 2048);
    model->handle(E::position(id::kGammaUpDown, c.position));
    EXPECT_EQ(rig.library.boardControl.gamma, c.gamma) << c.position;
    EXPECT_EQ(at(*model, id::kGammaValue).text, c.shown) << c.position;
    EXPECT_EQ(rig.port.lutWrites, 4096) << "gamma mode reloads the table";
    EXPECT_EQ(rig.lut(512), c.entry512) << c.position;
    EXPECT_EQ(rig.lut(1023), 1023);
  }
  PanelRig rig;
  auto model = rig.open();
  model->handle(E::position(id::kGammaUpDown, 100));
  EXPECT_EQ(at(*model, id::kGammaValue).text, "1.00");
  EXPECT_EQ(rig.port.lutWrites, 0) << "without gamma mode the table stays";
}

TEST(UpDowns, AveragingCountAtItsEnds) {
  struct Case {
    bool extended;
    int position;
    const char* shown;
    uint8_t written;
  };
  const Case cases[] = {
      {true, 0, "2", 0x09},   {true, 7, "256", 0x4E}, {true, 6, "128", 0x4D},
      {false, 5, "64", 0x0E}, {false, 7, "64", 0x0E}, {true, -3, "2", 0x09},
  };
  for (const Case& c : cases) {
    PanelRig rig(boardConfig(5, true, c.extended));
    auto model = rig.open();
    model->handle(E::click(id::kAverage));
    rig.port.take();
    model->handle(E::position(id::kCountUpDown, c.position));
    EXPECT_EQ(at(*model, id::kCountValue).text, c.shown) << c.position;
    EXPECT_EQ(rig.port.take(), (std::vector<W>{{2, c.written, 1}})) << c.position;
  }
  PanelRig rig;
  auto model = rig.open();
  model->handle(E::position(id::kCountUpDown, 3));
  EXPECT_TRUE(rig.port.take().empty()) << "the count is disabled while averaging is off";
}

TEST(AveragingUnit, WithoutOneEveryControlIsDisabledAndOffIsWritten) {
  PanelRig rig(boardConfig(5, false, false));
  rig.writeSettingsFile("PORT_D0=00040000\n");
  std::vector<W> writes;
  auto model = rig.open(&writes);
  EXPECT_EQ(enabledOf(*model, {AVERAGING}), std::vector<int>{});
  EXPECT_EQ(checkedOf(*model, {AVERAGING}), std::vector<int>{id::kAveragingOff});
  EXPECT_EQ(rig.library.boardControl.averagingIndex, 0);
  EXPECT_EQ(writes[2], (W{2, 0x08, 1}));
  model->handle(E::click(id::kAverage));
  EXPECT_TRUE(rig.port.take().empty());
}

TEST(Closing, GammaModeLoadsTheIdentityOnNewerBoards) {
  struct Case {
    uint32_t revision;
    int lutControl;
    E close;
    int lutWritesAtClose;
  };
  const Case cases[] = {
      {5, id::kLutGamma, E::close(), 2048},
      {5, id::kLutInvert, E::escape(), 2048},
      {5, id::kLutOff, E::close(), 0},
      {5, 0, E::click(id::kClose), 0},
      {4, 0, E::close(), 0},
  };
  for (const Case& c : cases) {
    PanelRig rig(boardConfig(c.revision));
    auto model = rig.open();
    if (c.lutControl != 0) model->handle(E::click(c.lutControl));
    const int before = rig.port.lutWrites;
    model->handle(c.close);
    EXPECT_TRUE(model->finished());
    EXPECT_EQ(model->result(), 1);
    EXPECT_EQ(rig.port.lutWrites - before, c.lutWritesAtClose) << c.revision << " " << c.lutControl;
    if (c.revision >= 5) {
      EXPECT_EQ(rig.lut(100), 100);
    }
    EXPECT_EQ(rig.library.boardControl.lutMode, LutOff);
    model->handle(E::click(id::kSeparateOdd));
    EXPECT_TRUE(rig.port.take().empty()) << "a finished panel takes no more events";
  }
}

TEST(SaveAndReopen, RestoresEveryRegisterBitAndTheAveragingMode) {
  PanelRig rig;
  auto model = rig.open();
  for (const E& event :
       {E::click(id::kSeparateFrame), E::click(id::kSuperimpose), E::click(id::kCameraConnect),
        E::click(id::kPage1), E::click(id::kBurst), E::click(id::kWritePage0), E::click(id::kAverage),
        E::position(id::kCountUpDown, 4), E::click(id::kLutInvert), E::click(id::kSaveSettings), E::close()})
    model->handle(event);
  EXPECT_EQ(rig.library.lastError, 0);
  EXPECT_EQ(rig.settingsFile(), "PORT_D0=0205451e\nINTG_NO=00000002\nGAMMA=2.20\n");
  const uint32_t saved = rig.registers() & board::kRegisterImageMask;

  // Another program changes every register; a new process opens the panel again.
  rig.port.write16(0, 0x0000);
  rig.port.write8(2, 0x08);
  rig.port.write8(3, 0x08);
  rig.library.boardControl = BoardControlState{};
  rig.library.boardControl.boardRevision = 5;
  auto again = rig.open();
  EXPECT_EQ(rig.registers() & board::kRegisterImageMask, saved);
  EXPECT_EQ(saved, 0x0205451Eu & board::kRegisterImageMask);
  EXPECT_EQ(rig.library.boardControl.averagingIndex, 5);
  EXPECT_TRUE(at(*again, id::kAverage).checked);
  EXPECT_EQ(at(*again, id::kCountValue).text, "32");
  EXPECT_EQ(checkedOf(*again, {id::kLutOff, id::kLutInvert, id::kLutGamma}), std::vector<int>{id::kLutOff});
  EXPECT_EQ(checkedOf(*again, {WRITE_PAGES}), std::vector<int>{id::kWritePage0});
  EXPECT_EQ(checkedOf(*again, {PAGES}), std::vector<int>{id::kPage1});
}

TEST(SaveAndReopen, AFailedSaveSetsTheLastErrorAndNothingElse) {
  PanelRig rig;
  std::filesystem::create_directory(rig.store.dir() + "/tessel.dfn");
  auto model = rig.open();
  const uint32_t before = rig.registers();
  model->handle(E::click(id::kSaveSettings));
  EXPECT_EQ(rig.library.lastError, 3);
  EXPECT_EQ(rig.registers(), before);
  EXPECT_FALSE(model->finished());
}

}  // namespace
}  // namespace tessel::test
