// grabcontrol run as a user runs it, several copies at once on a simulated machine of four
// boards. The library's panel is replaced by a stand-in that stays open until the test closes
// it; boxes and dialogs accept themselves (TESSEL_AUTO_DISMISS) under Qt's offscreen platform.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdlib>
#include <memory>

#include "apps/grabcontrol/instance_counter.h"
#include "tests/apps/running_copy.h"
#include "tests/support/sim_fixture.h"
#include "tests/tools/run_program.h"

namespace tessel::test {
namespace {

using apps::grabcontrol::peekSharedCounter;
using apps::grabcontrol::sharedCounterName;

sim::MachineConfig fourBoards() {
  sim::MachineConfig config = SimStore::defaultConfig();
  config.boardCount = 4;
  return config;
}

class GrabcontrolProgram : public ::testing::Test {
 protected:
  GrabcontrolProgram() : store_(fourBoards()) {}
  // The counter's object is named after this test's machine: nobody will use it again.
  ~GrabcontrolProgram() override { shm_unlink(sharedCounterName().c_str()); }

  static std::vector<std::pair<std::string, std::string>> environment(bool standIn = true) {
    std::vector<std::pair<std::string, std::string>> env = {
        {"LC_ALL", "C.UTF-8"}, {"QT_QPA_PLATFORM", "offscreen"}, {"TESSEL_AUTO_DISMISS", "1"}};
    if (standIn) {
      env.emplace_back("LD_PRELOAD", TESSEL_PANEL_STAND_IN);
      // The stand-in comes before the sanitizer's runtime in a sanitized build; the rest of the
      // sanitizer's settings stay as the suite was given them.
      const char* asan = std::getenv("ASAN_OPTIONS");
      env.emplace_back("ASAN_OPTIONS",
                       std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0");
    }
    return env;
  }
  // A copy whose panel is open: the board it opened, as the stand-in reports it.
  std::unique_ptr<RunningCopy> open(const std::vector<std::string>& args, int expectedBoard) {
    auto copy = std::make_unique<RunningCopy>("grabcontrol", args, environment());
    EXPECT_EQ(copy->readLine(), "panel " + std::to_string(expectedBoard) + " 0") << copy->errors();
    return copy;
  }
  static void close(std::unique_ptr<RunningCopy>& copy) {
    EXPECT_EQ(copy->finish(), 0) << copy->errors();
    copy.reset();
  }
  ProgramResult run(std::vector<std::string> args, bool standIn = true) {
    return runProgram("grabcontrol", {std::move(args), "", environment(standIn), ""});
  }
  static std::optional<int32_t> counter() { return peekSharedCounter(sharedCounterName()); }
  static bool hasLine(const std::string& errors, const std::string& line) {
    return errors.find(line + "\n") != std::string::npos;
  }

  SimStore store_;
};

TEST_F(GrabcontrolProgram, TwoCopiesTakeBoardsZeroAndOne) {
  auto first = open({}, 0);
  EXPECT_EQ(counter(), 1);
  auto second = open({}, 1);
  EXPECT_EQ(counter(), 2);
  close(first);
  EXPECT_EQ(counter(), 2);  // a later copy raised it since the first started
  close(second);
  EXPECT_FALSE(counter());  // the last copy removed the counter: the next start finds 0
  auto again = open({}, 0);
  close(again);
  EXPECT_FALSE(counter());
}

TEST_F(GrabcontrolProgram, ThreeCopiesAndANumberGivenBackToTheNext) {
  auto first = open({}, 0);
  auto second = open({}, 1);
  auto third = open({}, 2);
  EXPECT_EQ(counter(), 3);
  close(third);
  EXPECT_EQ(counter(), 2);
  close(second);
  EXPECT_EQ(counter(), 1);
  auto fourth = open({}, 1);
  close(fourth);
  close(first);
}

// A killed copy's board stays counted while another copy runs; once none runs, the next start
// finds 0, and the counter left by the killed copies goes when that copy ends.
TEST_F(GrabcontrolProgram, KilledCopiesCountUntilNoCopyRuns) {
  auto first = open({}, 0);
  auto second = open({}, 1);
  second->kill();
  EXPECT_EQ(counter(), 2);  // the first still runs; the second's number stays taken
  auto third = open({}, 2);
  third->kill();
  first->kill();
  EXPECT_EQ(counter(), 0);
  auto fresh = open({}, 0);
  close(fresh);
  EXPECT_FALSE(counter());
}

TEST_F(GrabcontrolProgram, ChosenBoards) {
  auto chosen = open({"/i", "3"}, 3);
  EXPECT_EQ(counter(), 0);
  auto next = open({}, 0);  // the counter was left as it was
  ProgramResult taken = run({"/i0"});
  EXPECT_EQ(taken.status, 1);
  EXPECT_TRUE(hasLine(taken.errors, "ｺﾝﾄﾛｰﾙ ﾊﾟﾈﾙ: 間違ったオプション指定です。")) << taken.errors;
  EXPECT_EQ(counter(), 1);
  ProgramResult missing = run({"/i9"});
  EXPECT_EQ(missing.status, 255);
  EXPECT_TRUE(hasLine(missing.errors, "システム環境: 拡張スロットにＴｅｓｓｅｌが有りません。"))
      << missing.errors;
  EXPECT_EQ(counter(), 1);  // as it found it
  close(next);
  close(chosen);
}

TEST_F(GrabcontrolProgram, OptionsThatEndTheProgram) {
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  const Case cases[] = {
      {{"/h/i1"}, "ｺﾝﾄﾛｰﾙ ﾊﾟﾈﾙのﾊﾞｰｼﾞｮﾝ情報: ｺﾝﾄﾛｰﾙ ﾊﾟﾈﾙ ﾊﾞｰｼﾞｮﾝ 3.0"},
      {{"-?", "/i1"},
       "GRABCONTROL: コントロール レジスタの設定パネルを表示します。\n\nGRABCONTROL "
       "[オプション]\n\nオプション:\n"
       "  /i数値    使用するボードの番号を指定します。\n  /h        コマンドのバージョン情報を表示します。\n"
       "  /?        コマンドの使用法を表示します。\n"},
      {{"/x"}, "ｺﾝﾄﾛｰﾙ ﾊﾟﾈﾙ: 間違ったオプション指定です。"},
      {{"/i1", "/"}, "ｺﾝﾄﾛｰﾙ ﾊﾟﾈﾙ: 間違ったオプション指定です。"},
  };
  auto running = open({}, 0);
  for (const Case& c : cases) {
    ProgramResult r = run(c.args);
    EXPECT_EQ(r.status, 1) << c.args[0];
    EXPECT_TRUE(hasLine(r.errors, c.line)) << r.errors;
    EXPECT_EQ(r.output, "") << c.args[0];  // the panel never opened
    EXPECT_EQ(counter(), 1) << c.args[0];
  }
  close(running);
}

TEST_F(GrabcontrolProgram, BindingFailuresAndNoDisplay) {
  store_.machine().setPlugged(false);
  ProgramResult unplugged = run({});
  EXPECT_EQ(unplugged.status, 255);
  EXPECT_TRUE(hasLine(unplugged.errors, "システム環境: ドライバーでエラーが発生しました。"))
      << unplugged.errors;
  EXPECT_TRUE(hasLine(unplugged.errors, "grabcontrol: the driver is not loaded (tesselsim unplug)"))
      << unplugged.errors;
  store_.machine().setPlugged(true);
  ProgramResult noBoard = run({"/i4"});
  EXPECT_EQ(noBoard.status, 255);
  EXPECT_TRUE(hasLine(noBoard.errors, "システム環境: 拡張スロットにＴｅｓｓｅｌが有りません。"))
      << noBoard.errors;
  ProgramResult headless =
      runProgram("grabcontrol", {{}, "", {{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ""}}, ""});
  EXPECT_EQ(headless.status, 1);
  EXPECT_EQ(headless.errors, "grabcontrol: no display could be opened: DISPLAY is not set\n");
  EXPECT_FALSE(counter());  // each copy removed the counter it was the last to hold
}

TEST_F(GrabcontrolProgram, TheLibraryPanelRunsAndReleases) {
  // With the library's own panel: whatever it answers, the board is released and the count given back.
  ProgramResult r = run({}, false);
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_FALSE(counter());
}

}  // namespace
}  // namespace tessel::test
