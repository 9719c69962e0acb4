// grabpaint as a program: the script language with its prompt rules, fills on the board, script
// files and the board option.
#include "lib/core/frame_layout.h"
#include "board/board_facts.h"
#include "tests/tools/program_fixture.h"

namespace tessel::test {
namespace {

using Grabpaint = ProgramTest;

const std::string kDefaults = "x:0\ny:0\nw:640\nh:512\ni:0\nm:2\n";

TEST_F(Grabpaint, ScriptLanguageOnStandardInput) {
  struct Case {
    std::string input;
    std::string output;
  };
  const Case cases[] = {
      {"", ">"},
      {"list\n", ">" + kDefaults + ">"},
      {"list", ">" + kDefaults},  // the end of input came with the line: no further prompt
      {"x : 10\n  y:20\nw:+30 rest\nh:-4\ni:255\nm:7\nlist\n",
       ">>>>>>>x:10\ny:20\nw:30\nh:-4\ni:255\nm:7\n>"},
      {"X:1\nx=1\nx:\nx:abc\nFill\nfill now\nlisting\n",
       ">error.\n>error.\n>error.\n>error.\n>error.\n>error.\n>error.\n>"},
      {"\n   \n\t\n   fill   \n", ">>>>>"},
      {"quit\nlist\n", ">"},
      {"  quit  \nlist\n", ">"},
      {"x:99999999999\nlist\n", ">>x:2147483647\ny:0\nw:640\nh:512\ni:0\nm:2\n>"},
      {"list\r\n", ">" + kDefaults + ">"},
  };
  for (const Case& c : cases) {
    ProgramResult r = run("grabpaint", {}, c.input);
    EXPECT_EQ(r.output, c.output) << c.input;
    EXPECT_EQ(r.status, 0) << c.input;
  }
  ProgramResult help = run("grabpaint", {}, "help\n");
  EXPECT_TRUE(help.output.starts_with(">    x:n            n = x座標\n")) << help.output;
  EXPECT_TRUE(help.output.ends_with("    quit/^Z/ファイルの終わり  終了\n>")) << help.output;
}

uint8_t pixel(SimStore& store, int32_t x, int32_t y, uint32_t page = 0, uint32_t board = 0) {
  return store.frame(board)[page * board::kPageSize + pixelOffset(MemoryFormat::Mix, false, x, y)];
}

TEST_F(Grabpaint, XorFillTwiceRestores) {
  for (int32_t y = 0; y < 512; ++y)
    for (int32_t x = 0; x < 640; ++x)
      store_.frame()[pixelOffset(MemoryFormat::Mix, false, x, y)] = static_cast<uint8_t>(x + 3 * y);
  const std::string setup = "x : 10\ny:20\nw:30\nh:40\ni:255\nm:0\n";
  ASSERT_EQ(run("grabpaint", {}, setup + "fill\n").status, 0);
  for (auto [x, y] : {std::pair{10, 20}, {39, 59}, {25, 40}})
    EXPECT_EQ(pixel(store_, x, y), static_cast<uint8_t>(~(x + 3 * y))) << x << "," << y;
  for (auto [x, y] : {std::pair{9, 20}, {40, 20}, {10, 19}, {10, 60}})
    EXPECT_EQ(pixel(store_, x, y), static_cast<uint8_t>(x + 3 * y)) << x << "," << y;
  // A second fill restores it, in the same run or a later one.
  ASSERT_EQ(run("grabpaint", {}, setup + "fill\n").status, 0);
  EXPECT_EQ(pixel(store_, 10, 20), static_cast<uint8_t>(10 + 60));
  ASSERT_EQ(run("grabpaint", {}, setup + "fill\nfill\n").status, 0);
  EXPECT_EQ(pixel(store_, 39, 59), static_cast<uint8_t>(39 + 177));
}

TEST_F(Grabpaint, ScriptFilePageAndBoard) {
  writeFile("script.txt", "i:9\nw:5\nh:5\nfill");  // the last line has no line feed
  ProgramResult r = run("grabpaint", {"script.txt"});
  EXPECT_EQ(r.output, "");  // no prompt for a script file
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(pixel(store_, 4, 4), 9);
  EXPECT_EQ(pixel(store_, 5, 5), 0);

  // The library works on the access page of the board's register 1.
  store_.setReg(1, 2);
  writeFile("page.txt", "i:33\nw:1\nh:1\nfill\n");
  EXPECT_EQ(run("grabpaint", {"page.txt"}).status, 0);
  EXPECT_EQ(pixel(store_, 0, 0, 2), 33);
  EXPECT_EQ(pixel(store_, 0, 0, 0), 9);

  // Precision is always put to 8 bits before any fill.
  store_.setReg(1, board::kTenBitPrecision);
  writeFile("ten.txt", "i:44\nw:1\nh:1\nfill\n");
  EXPECT_EQ(run("grabpaint", {"ten.txt"}).status, 0);
  EXPECT_EQ(pixel(store_, 0, 0), 44);
}

class GrabpaintTwoBoards : public ProgramTest {
 protected:
  static sim::MachineConfig twoBoards() {
    sim::MachineConfig config = SimStore::defaultConfig();
    config.boardCount = 2;
    return config;
  }
  GrabpaintTwoBoards() : ProgramTest(twoBoards()) {}
};

TEST_F(GrabpaintTwoBoards, BoardOption) {
  writeFile("script.txt", "i:66\nw:2\nh:2\nfill\n");
  ProgramResult r = run("grabpaint", {"/I1", "script.txt"});
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(pixel(store_, 1, 1, 0, 1), 66);
  EXPECT_EQ(pixel(store_, 1, 1, 0, 0), 0);
}

}  // namespace
}  // namespace tessel::test
