// What the three tools share, run as programs: usage screens, the option conventions, the binding
// failures, register normalisation and the user's code page.
#include <iconv.h>

#include <cstdio>

#include "tests/tools/program_fixture.h"

namespace tessel::test {
namespace {

const std::string kStoreUsage =
    "ｲﾒｰｼﾞ ｾｰﾌﾞ for Tessel\n"
    "Copyright (C) 2026 Tessel Project\n"
    "\n"
    "フレームメモリ上の画像をファイルに保存します。\n\n"
    "GRABSTORE [オプション] [ファイルのパス名]ファイル名\n"
    "\nオプション:\n"
    "  /x数値    保存する画像のx座標を指定します。\n"
    "  /y数値    保存する画像のy座標を指定します。\n"
    "  /w数値    保存する画像の横幅を指定します。\n"
    "  /h数値    保存する画像の縦幅を指定します。\n"
    "  /n数値    使用するボードの番号を指定します。\n"
    "  /?        コマンドの使用法を表示します。\n\n"
    "使用例:\n"
    "  grabstore test.dat\n"
    "  grabstore test.bmp /x100 /y200\n"
    "  grabstore test.bmp /w64 /h64\n";

const std::string kRestoreUsage =
    "ｲﾒｰｼﾞ ﾛｰﾄﾞ for Tessel\n"
    "Copyright (C) 2026 Tessel Project\n"
    "\n"
    "保存した画像ファイルを読み込んで、フレームメモリに表示します。\n\n"
    "GRABRESTORE [オプション] [ファイルのパス名]ファイル名\n"
    "\nオプション:\n"
    "  /x数値    読み込む画像のx座標を指定します。\n"
    "  /y数値    読み込む画像のy座標を指定します。\n"
    "  /w数値    読み込む画像の横幅を指定します。\n"
    "  /h数値    読み込む画像の縦幅を指定します。\n"
    "  /i        画像を読み込む前に、フレームメモリ上の画像を消去します。\n"
    "  /n数値    使用するボードの番号を指定します。\n"
    "  /s数値    使用するボードの精度を指定します(0=8ﾋﾞｯﾄ,1=10ﾋﾞｯﾄ)。\n"
    "  /?        コマンドの使用法を表示します。\n\n"
    "使用例:\n"
    "  grabrestore test.dat\n"
    "  grabrestore test.bmp /x100 /y200\n"
    "  grabrestore test.bmp /w64 /h64\n";

const std::string kPaintCommands =
    "    x:n            n = x座標\n"
    "    y:n            n = y座標\n"
    "    w:n            n = 横幅\n"
    "    h:n            n = 縦幅\n"
    "    i:n            n = 明るさ\n"
    "    m:n            n = 演算モード(0=XOR 1=OR 2=SET)\n"
    "    help           入力コマンドの使用法の表示\n"
    "    fill           塗りつぶしの実行\n"
    "    list           入力データの一覧表示\n"
    "    quit/^Z/ファイルの終わり  終了\n";

const std::string kPaintUsage =
    "塗りつぶし for Tessel\n"
    "Copyright (C) 2026 Tessel Project\n"
    "\n"
    "標準入力の内容に従って長方形領域を塗りつぶします。\n\n"
    "GRABPAINT [オプション] [ファイル名]"
    "\nオプション:\n"
    "  /i数値    使用するボードの番号を指定します。\n"
    "  /?        コマンドの使用法を表示します。\n\n"
    "  ファイル(標準入力)の内容:\n" +
    kPaintCommands;

const std::string kStoreWrong = "ｲﾒｰｼﾞ ｾｰﾌﾞ: 間違ったオプション指定です。\n";
const std::string kRestoreWrong = "ｲﾒｰｼﾞ ﾛｰﾄﾞ: 間違ったオプション指定です。\n";
const std::string kPaintWrong = "塗りつぶし: 間違ったオプション指定です。\n";

using ToolPrograms = ProgramTest;

// Every row ends before the board is touched (register 1 keeps a value that binding would change),
// except where `binds` says so.
TEST_F(ToolPrograms, CommandLines) {
  struct Case {
    const char* tool;
    std::vector<std::string> args;
    std::string output;
    int status;
    bool binds;
  };
  const std::string longPath(200, 'p');
  const Case cases[] = {
      {"grabstore", {}, kStoreUsage, 1, false},
      {"grabstore", {"/?"}, kStoreUsage, 1, false},
      {"grabstore", {"/x1", "/?", "/q"}, kStoreUsage, 1, false},
      {"grabstore", {"a.bmp", "b.bmp"}, kStoreUsage, 1, false},
      {"grabstore", {"/q", "/?"}, kStoreWrong, 1, false},
      {"grabstore", {"/x", "100", "a.bmp"}, kStoreWrong, 1, false},
      {"grabstore", {"/x1", "/X2", "a.bmp"}, kStoreWrong, 1, false},
      {"grabstore", {"/i", "a.bmp"}, kStoreWrong, 1, false},
      {"grabstore", {"-", "a.bmp"}, kStoreWrong, 1, false},
      {"grabstore", {"/", "a.bmp"}, kStoreWrong, 1, false},
      {"grabstore", {longPath}, "ｲﾒｰｼﾞ ｾｰﾌﾞ: 値が異常です。\n", 1, false},
      {"grabstore", {"/x5"}, kStoreUsage, 1, true},  // no file: usage after binding
      {"grabrestore", {}, kRestoreUsage, 1, false},
      {"grabrestore", {"/H"}, kRestoreWrong, 1, false},
      {"grabrestore", {"/i", "/i", "test.dat"}, kRestoreWrong, 1, false},
      {"grabrestore", {"/s2", "test.dat"}, kRestoreWrong, 1, false},
      {"grabrestore", {longPath}, "ｲﾒｰｼﾞ ﾛｰﾄﾞ: 値が異常です。\n", 1, false},
      {"grabrestore", {"/i"}, kRestoreUsage, 1, true},
      {"grabpaint", {"/?"}, kPaintUsage, 1, false},
      {"grabpaint", {"/H"}, kPaintUsage, 1, false},
      {"grabpaint", {"/h"}, kPaintUsage, 1, false},
      {"grabpaint", {"a.txt", "b.txt"}, kPaintUsage, 1, false},
      {"grabpaint", {"/i1", "/i2"}, kPaintWrong, 1, false},
      {"grabpaint", {"/i"}, kPaintWrong, 1, false},
      {"grabpaint", {"/x1"}, kPaintWrong, 1, false},
      {"grabpaint", {"missing.txt"}, "cant open file.\n", 1, true},
      {"grabpaint", {"folder"}, "cant open file.\n", 1, true},  // a directory is no script
  };
  std::filesystem::create_directory(path("folder"));
  for (const Case& c : cases) {
    store_.setReg(1, 0x19);
    ProgramResult r = run(c.tool, c.args);
    std::string line = std::string(c.tool) + " " + (c.args.empty() ? "" : c.args[0]);
    EXPECT_EQ(r.output, c.output) << line;
    EXPECT_EQ(r.status, c.status) << line;
    EXPECT_EQ(r.errors, "") << line;
    EXPECT_EQ(store_.reg(1) != 0x19, c.binds) << line;
  }
}

TEST_F(ToolPrograms, BindingFailuresShowTwoLines) {
  struct Case {
    const char* tool;
    std::vector<std::string> args;
  };
  const Case cases[] = {{"grabstore", {"a.bmp"}}, {"grabrestore", {"a.bmp"}}, {"grabpaint", {}}};
  for (const Case& c : cases) {
    store_.machine().setPlugged(false);
    ProgramResult unplugged = run(c.tool, c.args);
    EXPECT_EQ(unplugged.output, expected::kUnplugged) << c.tool;
    EXPECT_EQ(unplugged.status, 1) << c.tool;
    store_.machine().setPlugged(true);

    std::vector<std::string> otherBoard = c.args;
    otherBoard.push_back(std::string(c.tool) == "grabpaint" ? "/i3" : "/n3");
    ProgramResult missing = run(c.tool, otherBoard);
    EXPECT_EQ(missing.output, expected::kNoBoard) << c.tool;
    EXPECT_EQ(missing.status, 1) << c.tool;
  }
  EXPECT_FALSE(exists("a.bmp"));
  // A wrong option is reported first; the missing driver is never noticed.
  store_.machine().setPlugged(false);
  EXPECT_EQ(run("grabstore", {"a.bmp", "/q"}).output, kStoreWrong);
}

TEST_F(ToolPrograms, RegistersNormalisedPerTool) {
  struct Case {
    const char* tool;
    std::vector<std::string> args;
    uint8_t register1;
  };
  // Capture running continuously, live input shown, SeparateEven; 10-bit precision, page 1.
  const Case cases[] = {{"grabstore", {}, 0x91},
                        {"grabstore", {"/x1"}, 0x91},
                        {"grabrestore", {"/x1"}, 0x91},
                        {"grabpaint", {}, 0x81},
                        {"grabletter", {}, 0x81}};
  for (const Case& c : cases) {
    store_.setReg(0, 0x8B);
    store_.setReg(1, 0x19);
    run(c.tool, c.args);
    // The script tools bind without arguments; the image tools need one.
    const std::string tool = c.tool;
    bool bound = !c.args.empty() || tool == "grabpaint" || tool == "grabletter";
    // Register 0 reads capture-running in bit 0 and the field toggle in bit 7.
    EXPECT_EQ(store_.reg(0) & 0x7E, bound ? 0x5A : 0x0A) << c.tool;
    EXPECT_EQ(store_.reg(1), bound ? c.register1 : 0x19) << c.tool;
  }
}

std::string toCp932(const std::string& utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out(utf8.size() * 2, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size(), outLeft = out.size();
  char* outPtr = out.data();
  size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return {};
  out.resize(out.size() - outLeft);
  return out;
}

TEST_F(ToolPrograms, PrintsInTheUsersCodePage) {
  // The tools convert with iconv's CP932 tables and read the locale's name from the environment;
  // they need no installed Shift-JIS locale, only the conversion.
  if (toCp932("ｲ").empty()) GTEST_SKIP() << "no CP932 conversion on this system";
  const std::vector<std::pair<std::string, std::string>> sjis = {{"LC_ALL", "ja_JP.SJIS"}};
  ProgramResult wrong = run("grabstore", {"/q"}, "", sjis);
  EXPECT_EQ(wrong.output, toCp932(kStoreWrong));
  // Half-width katakana take one byte each.
  EXPECT_EQ(wrong.output.substr(0, 10), "\xB2\xD2\xB0\xBC\xDE \xBE\xB0\xCC\xDE");
  EXPECT_EQ(run("grabrestore", {}, "", sjis).output, toCp932(kRestoreUsage));
  EXPECT_EQ(run("grabpaint", {"/h"}, "", {{"LANG", "ja_JP.Shift_JIS"}}).output, toCp932(kPaintUsage));
  store_.machine().setPlugged(false);
  EXPECT_EQ(run("grabpaint", {}, "", sjis).output, toCp932(expected::kUnplugged));
  // LC_ALL wins over LANG; the C locale prints UTF-8.
  EXPECT_EQ(run("grabstore", {"/q"}, "", {{"LANG", "ja_JP.SJIS"}, {"LC_ALL", "C"}}).output, kStoreWrong);
}

// The tools start like a bare C program: the library and the runtimes, never a window system.
TEST(ToolLinkage, NoWindowSystemLoaded) {
  for (const char* tool : {"grabstore", "grabrestore", "grabpaint"}) {
    std::string command = "ldd '" + programPath(tool) + "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string libraries;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) libraries += buffer;
    pclose(pipe);
    EXPECT_NE(libraries.find("libtessel.so"), std::string::npos) << libraries;
    for (const char* heavy : {"libQt", "libX11", "libxcb", "libfreetype", "libfontconfig"})
      EXPECT_EQ(libraries.find(heavy), std::string::npos) << tool << " loads " << heavy;
  }
}

}  // namespace
}  // namespace tessel::test
