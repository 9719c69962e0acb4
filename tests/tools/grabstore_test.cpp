// grabstore as a program: format by the name's ending, the rectangle's defaults and range test,
// library failures, and the overwrite question from standard input and from a terminal.
#include <filesystem>

#include "board/board_facts.h"
#include "tests/tools/program_fixture.h"

namespace tessel::test {
namespace {

using Grabstore = ProgramTest;

constexpr size_t kBmpHeader = 1078;
constexpr size_t kRawFrame = 640 * 512;
const std::string kQuestion = "ファイルの確認: すでにファイルがあります。上書きしますか？\n(Y/N)";
const std::string kDeclined = "ファイルの確認: 中止しました。\n";
const std::string kBadValue = "ｲﾒｰｼﾞ ｾｰﾌﾞ: 値が異常です。\n";

TEST_F(Grabstore, FormatFollowsTheLastDot) {
  std::filesystem::create_directory(path("dir.bmp"));
  struct Case {
    const char* name;
    bool bmp;
  };
  const Case cases[] = {{"test.dat", false},     {"test.BMP", true}, {"test.bmp.dat", false},
                        {"dir.bmp/test", false}, {"test", false},    {"sub.bmp", true}};
  for (const Case& c : cases) {
    ProgramResult r = run("grabstore", {c.name});
    EXPECT_EQ(r.output, "") << c.name;
    EXPECT_EQ(r.status, 0) << c.name;
    std::string file = readFile(c.name);
    if (c.bmp) {
      EXPECT_EQ(file.substr(0, 2), "BM") << c.name;
      EXPECT_EQ(file.size(), kBmpHeader + kRawFrame) << c.name;
    } else {
      EXPECT_EQ(file.size(), kRawFrame) << c.name;
    }
  }
}

TEST_F(Grabstore, RectangleDefaultsAndRange) {
  struct Case {
    std::vector<std::string> args;
    uint8_t register0;
    std::string output;
    int status;
    int32_t width, height;  // of the BMP written
  };
  const Case cases[] = {
      {{"/x639", "t.bmp"}, 0x00, "", 0, 1, 512},
      {{"/x100", "t.bmp"}, 0x00, "", 0, 540, 512},
      {{"/x-10", "/w20", "t.bmp"}, 0x00, "", 0, 10, 512},  // clipped by the library
      {{"/y256", "t.bmp"}, 0x00, "", 0, 640, 256},
      {{"/x600", "/w2147483647", "t.bmp"}, 0x00, "", 0, 40, 512},  // x + width beyond 32 bits
      {{"/y256", "t.bmp"}, 0x02, kBadValue, 1, 0, 0},              // SeparateEven has 256 lines
      {{"/h0", "t.bmp"}, 0x00, kBadValue, 1, 0, 0},
      {{"/x640", "t.bmp"}, 0x00, kBadValue, 1, 0, 0},
      {{"/x-10", "/w10", "t.bmp"}, 0x00, kBadValue, 1, 0, 0},
      {{"/x-2147483648", "t.bmp"}, 0x00, kBadValue, 1, 0, 0},  // the default width wraps negative
      {{"/h0", "t.dat"}, 0x00, kBadValue, 1, 0, 0},            // tested though the raw format ignores it
  };
  for (const Case& c : cases) {
    std::filesystem::remove(path("t.bmp"));
    store_.setReg(0, c.register0);
    ProgramResult r = run("grabstore", c.args);
    std::string line = c.args[0] + " (register 0 = " + std::to_string(c.register0) + ")";
    EXPECT_EQ(r.output, c.output) << line;
    EXPECT_EQ(r.status, c.status) << line;
    if (c.width == 0) {
      EXPECT_FALSE(exists("t.bmp")) << line;
      continue;
    }
    std::string bmp = readFile("t.bmp");
    ASSERT_GE(bmp.size(), 26u) << line;
    EXPECT_EQ(le32(bmp, 18), c.width) << line;
    EXPECT_EQ(le32(bmp, 22), c.height) << line;
  }
}

TEST_F(Grabstore, TenBitPrecision) {
  store_.setReg(1, board::kTenBitPrecision);
  ProgramResult bmp = run("grabstore", {"t.bmp"});
  EXPECT_EQ(bmp.output, "ファイルの確認: セーブの途中でエラーが発生しました。\n");
  EXPECT_EQ(bmp.status, 0);
  ProgramResult raw = run("grabstore", {"t.dat"});
  EXPECT_EQ(raw.output, "");
  EXPECT_EQ(readFile("t.dat").size(), 2 * kRawFrame);
  EXPECT_EQ(store_.reg(1) & board::kTenBitPrecision, board::kTenBitPrecision);  // left as it was
}

TEST_F(Grabstore, UnwritableFileReported) {
  ProgramResult r = run("grabstore", {"no-such-dir/t.bmp"});
  EXPECT_EQ(r.output, "ファイルの確認: セーブの途中でエラーが発生しました。\n");
  EXPECT_EQ(r.status, 0);
  // A directory is no file to overwrite: nothing is asked, the save fails.
  std::filesystem::create_directory(path("folder.bmp"));
  ProgramResult folder = run("grabstore", {"folder.bmp"}, "y\n");
  EXPECT_EQ(folder.output, "ファイルの確認: セーブの途中でエラーが発生しました。\n");
  EXPECT_EQ(folder.status, 0);
  // Absolute paths are file arguments, and "--" lets a name start with "-".
  EXPECT_EQ(run("grabstore", {path("abs.bmp")}).status, 0);
  EXPECT_TRUE(exists("abs.bmp"));
  EXPECT_EQ(run("grabstore", {"--", "-dash.dat"}).status, 0);
  EXPECT_EQ(readFile("-dash.dat").size(), kRawFrame);
}

TEST_F(Grabstore, OverwriteQuestionWithoutTerminal) {
  struct Case {
    std::string input;
    bool overwritten;
  };
  const Case cases[] = {{"y\n", true},  {"Y", true}, {"axy\n", true}, {"a\ny\n", false},
                        {"n\n", false}, {"", false}, {"abc\n", false}};
  for (const Case& c : cases) {
    writeFile("t.dat", "old");
    ProgramResult r = run("grabstore", {"t.dat"}, c.input);
    EXPECT_EQ(r.output, kQuestion + (c.overwritten ? "\n" : kDeclined)) << c.input;
    EXPECT_EQ(r.status, 0) << c.input;
    EXPECT_EQ(readFile("t.dat").size(), c.overwritten ? kRawFrame : 3u) << c.input;
  }
}

// Types `keys` once the question is on the terminal and keys are read raw.
auto answerWith(const std::string& keys) {
  return [keys, typed = false](const std::string& output, int fd) mutable -> std::string {
    if (typed || output.find("(Y/N)") == std::string::npos) return "";
    typed = true;
    return waitForRawKeys(fd) ? keys : "";
  };
}

TEST_F(Grabstore, OverwriteQuestionOnTerminal) {
  writeFile("t.bmp", "old");
  TerminalSession yes =
      runOnTerminal("grabstore", {{"t.bmp"}, "", {{"LC_ALL", "C.UTF-8"}}, work_}, answerWith("ay"));
  EXPECT_EQ(yes.result.output, kQuestion + "\n");  // no echo: neither key shows
  EXPECT_EQ(yes.result.status, 0);
  EXPECT_EQ(readFile("t.bmp").size(), kBmpHeader + kRawFrame);
  EXPECT_TRUE(yes.echoRestored);

  writeFile("t.bmp", "old");
  TerminalSession no =
      runOnTerminal("grabstore", {{"t.bmp"}, "", {{"LC_ALL", "C.UTF-8"}}, work_}, answerWith("xN"));
  EXPECT_EQ(no.result.output, kQuestion + kDeclined);  // on the line of "(Y/N)"
  EXPECT_EQ(no.result.status, 0);
  EXPECT_EQ(readFile("t.bmp"), "old");
  EXPECT_TRUE(no.echoRestored);

  // Interrupted while waiting: the terminal gets its echo back, the file stays.
  TerminalSession interrupted =
      runOnTerminal("grabstore", {{"t.bmp"}, "", {{"LC_ALL", "C.UTF-8"}}, work_}, answerWith("\x03"));
  EXPECT_EQ(interrupted.result.status, -1);
  EXPECT_EQ(readFile("t.bmp"), "old");
  EXPECT_TRUE(interrupted.echoRestored);
}

}  // namespace
}  // namespace tessel::test
