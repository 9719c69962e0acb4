// The tools as programs where their surroundings are hostile: started with standard descriptors
// closed, given paths that are no regular files, and a simulated board that cannot be used.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>

#include "board/board_facts.h"
#include "tests/tools/program_fixture.h"

namespace tessel::test {
namespace {

using ToolFaults = ProgramTest;

// With standard output or input closed, the next file a tool opens (the board's store) would take
// that number: messages would be written into the board and the board read as the script. The
// tools must behave as with the descriptor on /dev/null.
TEST_F(ToolFaults, ClosedStandardDescriptors) {
  struct Case {
    const char* tool;
    std::vector<std::string> args;
    std::string input;
    int closed;
  };
  const Case cases[] = {
      {"grabstore", {"/h0", "t.bmp"}, "", 1},   // prints "bad value", status 1
      {"grabrestore", {"missing.dat"}, "", 1},  // prints "cannot open", status 0
      {"grabpaint", {}, "help\nlist\n", 1},     // prints the command list and the settings
      {"grabletter", {}, "help\nlist\n", 1},
      {"grabpaint", {}, "", 0},  // an empty script
      {"grabletter", {}, "", 0},
  };
  for (const Case& c : cases) {
    const std::string line = std::string(c.tool) + " with descriptor " + std::to_string(c.closed) + " closed";
    std::vector<uint8_t> frame(store_.frame(), store_.frame() + board::kWindowSize);
    // The same run with the descriptor open, for the exit status and what it prints.
    const ProgramResult open = run(c.tool, c.args, c.input);
    const ProgramResult closed =
        runProgram(c.tool, {c.args, c.input, {{"LC_ALL", "C.UTF-8"}}, work_}, {c.closed});
    EXPECT_EQ(closed.status, open.status) << line;
    EXPECT_EQ(closed.errors, "") << line;
    if (c.closed == 0) {
      EXPECT_EQ(closed.output, open.output) << line << ": reads an empty script";
    }
    EXPECT_EQ(0, std::memcmp(store_.frame(), frame.data(), frame.size())) << line << ": frame memory changed";
    // The store is still sound: the next program binds as before.
    EXPECT_EQ(run("grabpaint", {}, "list\n").output, ">x:0\ny:0\nw:640\nh:512\ni:0\nm:2\n>") << line;
  }
}

const std::string kQuestion = "ファイルの確認: すでにファイルがあります。上書きしますか？\n(Y/N)";
const std::string kDeclined = "ファイルの確認: 中止しました。\n";
const std::string kSaveFailed = "ファイルの確認: セーブの途中でエラーが発生しました。\n";
const std::string kOpenFailed = "ファイルの確認: ファイルオープンに失敗しました\n";

// A pipe without a peer is refused at once instead of blocking the tool for ever; a file that
// exists but cannot be read is still asked about before it is overwritten.
TEST_F(ToolFaults, PathsThatAreNoRegularFiles) {
  ASSERT_EQ(mkfifo(path("pipe.dat").c_str(), 0600), 0);
  ProgramResult store = run("grabstore", {"pipe.dat"}, "y\n");
  EXPECT_EQ(store.output, kSaveFailed);
  EXPECT_EQ(store.status, 0);
  ProgramResult restore = run("grabrestore", {"pipe.dat"});
  EXPECT_EQ(restore.output, kOpenFailed);
  EXPECT_EQ(restore.status, 0);

  writeFile("secret.dat", "old");
  ASSERT_EQ(chmod(path("secret.dat").c_str(), 0200), 0);
  ProgramResult declined = run("grabstore", {"secret.dat"}, "n\n");
  EXPECT_EQ(declined.output, kQuestion + kDeclined);
  EXPECT_EQ(readFile("secret.dat"), "old");
  ProgramResult accepted = run("grabstore", {"secret.dat"}, "y\n");
  EXPECT_EQ(accepted.output, kQuestion + "\n");
  EXPECT_EQ(readFile("secret.dat").size(), 640u * 512u);
}

// When the store cannot be used the tools print their two lines, and on standard error the
// store's reason, as tesselsim does.
TEST_F(ToolFaults, UnusableStoreGivesItsReason) {
  struct Damage {
    const char* what;
    std::function<void()> apply, undo;
  };
  const std::string machineFile = store_.dir() + "/machine";
  const Damage damages[] = {
      {"open to others", [&] { chmod(store_.dir().c_str(), 0755); },
       [&] { chmod(store_.dir().c_str(), 0700); }},
      {"another owner",
       [&] { ASSERT_EQ(lchown(store_.dir().c_str(), getuid() + 1, static_cast<gid_t>(-1)), 0); },
       [&] { ASSERT_EQ(lchown(store_.dir().c_str(), getuid(), static_cast<gid_t>(-1)), 0); }},
      {"damaged", [&] { ASSERT_EQ(truncate(machineFile.c_str(), 10), 0); }, [] {}},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    if (std::string(d.what) == "another owner" && geteuid() != 0) continue;  // only root can give it away
    d.apply();
    const ProgramResult status = runProgram("tesselsim", {{"status"}, "", {}, work_});
    ASSERT_NE(status.status, 0);
    ASSERT_TRUE(status.errors.starts_with("tesselsim: ")) << status.errors;
    const std::string reason = status.errors.substr(std::strlen("tesselsim: "));
    for (const char* tool : {"grabstore", "grabrestore", "grabpaint", "grabletter"}) {
      const bool takesFile = std::string(tool) == "grabstore" || std::string(tool) == "grabrestore";
      const ProgramResult r =
          run(tool, takesFile ? std::vector<std::string>{"t.dat"} : std::vector<std::string>{});
      EXPECT_EQ(r.output, expected::kUnplugged) << tool;
      EXPECT_EQ(r.status, 1) << tool;
      EXPECT_EQ(r.errors, std::string(tool) + ": " + reason) << tool;
    }
    d.undo();
  }
}

}  // namespace
}  // namespace tessel::test
