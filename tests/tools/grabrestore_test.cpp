// grabrestore as a program: the page clear, the precision option, format by ending, library
// failures, and a picture going round through the three tools.
#include <cstring>

#include "lib/core/frame_layout.h"
#include "board/board_facts.h"
#include "tests/tools/program_fixture.h"

namespace tessel::test {
namespace {

using Grabrestore = ProgramTest;

constexpr size_t kRawFrame = 640 * 512;
const std::string kOpenFailed = "ファイルの確認: ファイルオープンに失敗しました\n";

// Counts the bytes of [begin, end) of board 0's window that equal `value`.
size_t countBytes(SimStore& store, uint32_t begin, uint32_t end, uint8_t value) {
  size_t n = 0;
  for (uint32_t i = begin; i < end; ++i) n += store.frame()[i] == value;
  return n;
}

TEST_F(Grabrestore, ClearStaysInTheCurrentPage) {
  struct Case {
    uint8_t register1;
    const char* clearFlag;
    uint32_t begin, end;  // the stretch cleared
  };
  const Case cases[] = {
      {0x01, "/i", 0x80000, 0x100000},                             // 8-bit, page 1
      {0x03, "/I", 0x180000, 0x200000},                            // 8-bit, page 3
      {board::kTenBitPrecision | 1, "/ixyz", 0x100000, 0x200000},  // 10-bit, page 1
      {board::kTenBitPrecision | 0, "/i", 0, 0x100000},            // 10-bit, page 0
      {board::kTenBitPrecision | 2, "/i", 0, 0},                   // 10-bit, page 2: past the window
      {board::kTenBitPrecision | 3, "/i", 0, 0},
  };
  for (const Case& c : cases) {
    std::memset(store_.frame(), 0xAA, board::kWindowSize);
    store_.setReg(1, c.register1);
    ProgramResult r = run("grabrestore", {c.clearFlag, "missing.bmp"});
    std::string line = "register 1 = " + std::to_string(c.register1);
    EXPECT_EQ(r.output, kOpenFailed) << line;
    EXPECT_EQ(r.status, 0) << line;
    EXPECT_EQ(countBytes(store_, c.begin, c.end, 0), c.end - c.begin) << line;
    EXPECT_EQ(countBytes(store_, 0, board::kWindowSize, 0xAA), board::kWindowSize - (c.end - c.begin))
        << line;
  }
}

TEST_F(Grabrestore, ClearThenRawLoad) {
  std::memset(store_.frame(), 0xAA, board::kWindowSize);
  store_.setReg(1, 0x01);
  writeFile("test.dat", std::string(kRawFrame, '\x11'));
  ProgramResult r = run("grabrestore", {"/i", "test.dat"});
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(r.status, 0);
  // The 640 pixels of each memory line come from the file; the rest of the 1024-byte line was cleared.
  const uint8_t* page = store_.frame() + board::kPageSize;
  EXPECT_EQ(page[pixelOffset(MemoryFormat::Mix, false, 0, 0)], 0x11);
  EXPECT_EQ(page[pixelOffset(MemoryFormat::Mix, false, 639, 511)], 0x11);
  EXPECT_EQ(page[700], 0);
  EXPECT_EQ(countBytes(store_, 0, board::kPageSize, 0xAA), board::kPageSize);
  EXPECT_EQ(countBytes(store_, 2 * board::kPageSize, board::kWindowSize, 0xAA), 2 * board::kPageSize);
}

TEST_F(Grabrestore, PrecisionOption) {
  struct Case {
    uint8_t before;
    const char* option;
    uint8_t after;
    const char* output;
  };
  // The precision is set before the load: a BMP then loads in 8-bit precision only.
  const Case cases[] = {
      {0x00, "/s1", 0x90, "ファイルの確認: ロードの途中でエラーが発生しました。\n"},
      {0x10, "/s0", 0x80, ""},
      {0x10, "/x0", 0x90, "ファイルの確認: ロードの途中でエラーが発生しました。\n"},
  };
  ASSERT_EQ(run("grabstore", {"pic.bmp"}).status, 0);
  for (const Case& c : cases) {
    store_.setReg(1, c.before);
    ProgramResult r = run("grabrestore", {c.option, "pic.bmp"});
    EXPECT_EQ(r.output, c.output) << c.option;
    EXPECT_EQ(r.status, 0) << c.option;
    EXPECT_EQ(store_.reg(1), c.after) << c.option;
  }
}

TEST_F(Grabrestore, LibraryFailures) {
  ASSERT_EQ(run("grabstore", {"picture.bmp"}).status, 0);
  writeFile("short.dat", std::string(1000, '\x22'));
  std::filesystem::create_directory(path("folder.dat"));
  struct Case {
    std::vector<std::string> args;
    std::string output;
  };
  const Case cases[] = {
      // The range test passes (x + default width = 640) but the picture lies left of the frame.
      {{"/x-700", "picture.bmp"}, "ｲﾒｰｼﾞ ﾛｰﾄﾞ: 値が異常です。\n"},
      {{"short.dat"}, "ファイルの確認: ロードの途中でエラーが発生しました。\n"},
      {{"missing.dat"}, kOpenFailed},
      {{"folder.dat"}, kOpenFailed},  // a directory is no image file
      {{"/x100", "/y200", "picture.bmp"}, ""},
  };
  for (const Case& c : cases) {
    ProgramResult r = run("grabrestore", c.args);
    EXPECT_EQ(r.output, c.output) << c.args[0];
    EXPECT_EQ(r.status, 0) << c.args[0];
  }
  EXPECT_EQ(run("grabrestore", {"/y512", "picture.bmp"}).output, "ｲﾒｰｼﾞ ﾛｰﾄﾞ: 値が異常です。\n");
}

TEST_F(Grabrestore, PictureGoesRoundThroughTheTools) {
  ProgramResult paint =
      run("grabpaint", {}, "x:10\ny:20\nw:30\nh:40\ni:200\nfill\nx:600\ny:500\nw:50\nh:50\ni:77\nfill\n");
  ASSERT_EQ(paint.status, 0);
  std::vector<uint8_t> painted(store_.frame(), store_.frame() + board::kPageSize);
  ASSERT_EQ(painted[pixelOffset(MemoryFormat::Mix, false, 10, 20)], 200);
  ASSERT_EQ(painted[pixelOffset(MemoryFormat::Mix, false, 639, 511)], 77);

  ASSERT_EQ(run("grabstore", {"x.bmp"}).output, "");
  ASSERT_EQ(run("grabstore", {"x.dat"}).output, "");
  for (const char* name : {"x.bmp", "x.dat"}) {
    std::memset(store_.frame(), 0x55, board::kWindowSize);
    ProgramResult r = run("grabrestore", {"/i", name});
    EXPECT_EQ(r.output, "") << name;
    EXPECT_EQ(r.status, 0) << name;
    for (int32_t y = 0; y < 512; ++y) {
      uint32_t at = pixelOffset(MemoryFormat::Mix, false, 0, y);
      ASSERT_EQ(std::memcmp(store_.frame() + at, painted.data() + at, 640), 0) << name << " line " << y;
    }
  }
}

}  // namespace
}  // namespace tessel::test
