// grabletter as a program: its script language, text drawn on the board through the library's
// font module, script files, and the Shift-JIS code page.
#include <cstring>

#include "board/board_facts.h"
#include "platform/code_page.h"
#include "tests/tools/program_fixture.h"

namespace tessel::test {
namespace {

using Grabletter = ProgramTest;

// What "list" prints, the defaults unless changed.
struct Listed {
  // Each case overrides only the fields it names, through designated initializers; the face and
  // text are UTF-8, the encoding of the C.UTF-8 locale that the fixture's run passes by default.
  std::string height = "100", weight = "400", italic = "0", underline = "0", face = "ＭＳ Ｐ明朝";
  std::string x = "50", y = "50", inten = "255", mode = "2", text = "こんにちは";
};
// Builds the listing in a fixed field order, one "name:value" line each. The surrounding ">"
// prompts are added by each case.
std::string listOf(const Listed& l) {
  return "height:" + l.height + "\nweight:" + l.weight + "\nitalic:" + l.italic +
         "\nunderline:" + l.underline + "\nfacename:" + l.face + "\nx:" + l.x + "\ny:" + l.y +
         "\ninten:" + l.inten + "\nmode:" + l.mode + "\nstring:" + l.text + "\n";
}

TEST_F(Grabletter, ScriptLanguageOnStandardInput) {
  struct Case {
    std::string input;
    std::string output;
  };
  // A ">" prompt is printed before each line is read, plus one when input ends, so
  // "italic:300\nlist\n" gives ">>", the listing, then ">". Italic and underline keep only the low
  // byte: 300 becomes 44, -1 becomes 255, 257 becomes 1. Height, x, inten and mode keep the value
  // as typed. Each malformed line prints "error." and the prompt for the next line.
  const Case cases[] = {
      {"list\n", ">" + listOf({}) + ">"},
      {"italic:300\nlist\n", ">>" + listOf({.italic = "44"}) + ">"},
      {"italic:-1\nunderline : 257\nlist\n", ">>>" + listOf({.italic = "255", .underline = "1"}) + ">"},
      {" height : -20 px\nweight:700\nx:-5\ny:+7\ninten:300\nmode:9\nlist\n",
       ">>>>>>>" +
           listOf({.height = "-20", .weight = "700", .x = "-5", .y = "7", .inten = "300", .mode = "9"}) +
           ">"},
      {"Height:20\nheight=20\ntext out\nstrings: x\nTextout\n",
       ">error.\n>error.\n>error.\n>error.\n>error.\n>"},
      {"facename : ＭＳ ゴシック  \nstring:  two  words \t\nlist\n",
       ">>>" + listOf({.face = "ＭＳ ゴシック", .text = "two  words"}) + ">"},
      {"facename:\nstring:\nlist\n", ">>>" + listOf({.face = "", .text = ""}) + ">"},
      // 31 bytes hold "ＭＳ Ｐ明朝ＭＳ Ｐ明" (29): the next character would not leave room for the end.
      {"facename:ＭＳ Ｐ明朝ＭＳ Ｐ明朝\nlist\n", ">>" + listOf({.face = "ＭＳ Ｐ明朝ＭＳ Ｐ明"}) + ">"},
      {"quit\nlist\n", ">"},
      {"\n  \n", ">>>"},
  };
  // Every script, including those with errors or an early quit, must exit with status 0.
  for (const Case& c : cases) {
    ProgramResult r = run("grabletter", {}, c.input);
    EXPECT_EQ(r.output, c.output) << c.input;
    EXPECT_EQ(r.status, 0) << c.input;
  }
  // Only the first and last help lines are pinned: the text follows the first prompt, and a final
  // prompt follows it.
  ProgramResult help = run("grabletter", {}, "help\n");
  EXPECT_TRUE(help.output.starts_with(">    height:n       n = 文字の高さ\n")) << help.output;
  EXPECT_TRUE(help.output.ends_with("    quit/^Z/ファイルの終わり  終了\n>")) << help.output;
}

// A bad option, a missing file and a directory all end with status 1. A directory gives the same
// message as a missing file.
TEST_F(Grabletter, CommandLine) {
  ProgramResult usage = run("grabletter", {"/?"});
  EXPECT_EQ(usage.status, 1);
  EXPECT_TRUE(usage.output.starts_with("文字表示 for Tessel\n")) << usage.output;
  EXPECT_NE(usage.output.find("GRABLETTER [オプション] [ファイル名]\nオプション:\n"), std::string::npos)
      << usage.output;
  ProgramResult wrong = run("grabletter", {"/q"});
  EXPECT_EQ(wrong.output, "文字表示: 間違ったオプション指定です。\n");
  EXPECT_EQ(wrong.status, 1);
  ProgramResult missing = run("grabletter", {"no-such-script.txt"});
  EXPECT_EQ(missing.output, "cant open file.\n");
  EXPECT_EQ(missing.status, 1);
  std::filesystem::create_directory(path("folder"));
  ProgramResult folder = run("grabletter", {"folder"});
  EXPECT_EQ(folder.output, "cant open file.\n");
  EXPECT_EQ(folder.status, 1);
}

class GrabletterDrawing : public ProgramTest {
 protected:
  // 200 is neither the text value 255 nor the box value 0, so any byte the program writes is told
  // apart from the untouched window.
  GrabletterDrawing() { std::memset(store_.frame(), 200, board::kWindowSize); }
  // Lines are 1024 bytes apart, so (50, 50) is byte 50 + 1024 * 50 = 51250.
  uint8_t pixel(int x, int y) { return store_.frame()[x + 1024 * y]; }
  std::vector<uint8_t> memory() { return {store_.frame(), store_.frame() + board::kWindowSize}; }
};

TEST_F(GrabletterDrawing, TextoutDrawsTheDefaultsWithSet) {
  ProgramResult r = run("grabletter", {}, "textout\n");
  EXPECT_EQ(r.output, ">>");
  EXPECT_EQ(r.status, 0);
  // A 100-line box at (50, 50): text pixels 255, the rest of the box 0, nothing outside it.
  size_t text = 0, right = 0;
  // Unwritten pixels are skipped. Written ones must be 0 or 255, and `right` keeps the rightmost
  // written column.
  for (int y = 50; y < 150; ++y)
    for (int x = 50; x < 640; ++x) {
      uint8_t p = pixel(x, y);
      if (p == 200) continue;
      ASSERT_TRUE(p == 0 || p == 255) << x << "," << y;
      text += p == 255;
      right = std::max<size_t>(right, static_cast<size_t>(x));
    }
  EXPECT_GT(text, 2000u);
  // Five full-width characters of a proportional mincho about 91 pixels to the em.
  EXPECT_GT(right, 50u + 5 * 60);
  // Row 49 above the box, row 150 below it and column 49 left of it must all stay 200.
  for (int x = 0; x < 640; ++x) EXPECT_EQ(pixel(x, 49), 200);
  for (int x = 0; x < 640; ++x) EXPECT_EQ(pixel(x, 150), 200);
  for (int y = 50; y < 150; ++y) EXPECT_EQ(pixel(49, y), 200);
}

// Mode 0 inverts the drawn pixels, so each textout flips the same set.
TEST_F(GrabletterDrawing, XorTwiceRestoresAndRefusalsPrintNothing) {
  const std::vector<uint8_t> before = memory();
  ASSERT_EQ(run("grabletter", {}, "mode:0\ntextout\n").status, 0);
  const std::vector<uint8_t> afterOnce = memory();
  EXPECT_FALSE(afterOnce == before);
  // Twice in one run restores what the run started with; once more restores the first state.
  ASSERT_EQ(run("grabletter", {}, "mode:0\ntextout\ntextout\n").status, 0);
  EXPECT_TRUE(memory() == afterOnce);
  ASSERT_EQ(run("grabletter", {}, "mode:0\ntextout\n").status, 0);
  EXPECT_TRUE(memory() == before);

  // A negative x, y 700, height 0 and mode 4 refuse the draw silently: three prompts, no "error.",
  // and the memory is unchanged.
  for (const char* script :
       {"x:-5\ntextout\n", "y:700\ntextout\n", "height:0\ntextout\n", "mode:4\ntextout\n"}) {
    std::vector<uint8_t> now = memory();
    ProgramResult r = run("grabletter", {}, script);
    EXPECT_EQ(r.output, ">>>") << script;
    EXPECT_TRUE(memory() == now) << script;
  }
}

TEST_F(GrabletterDrawing, ScriptFileAndShiftJisLocaleDrawTheSame) {
  // The same script, once as UTF-8 from a file, once as Shift-JIS text under a Shift-JIS locale.
  const std::string script = "facename:ＭＳ ゴシック\nheight:40\nstring:漢字とASCII\nx:10\ny:300\ntextout\n";
  writeFile("script.txt", script);
  ProgramResult fromFile = run("grabletter", {"script.txt"});
  // A script read from a file prints no prompts at all.
  EXPECT_EQ(fromFile.output, "");
  EXPECT_EQ(fromFile.status, 0);
  const std::vector<uint8_t> utf8Drawn = memory();

  // Refills the window so the Shift-JIS run starts from the same state as the file run.
  std::memset(store_.frame(), 200, board::kWindowSize);
  const std::string sjisScript = platform::fromUtf8(script, platform::CodePage::Cp932);
  // The added "list" shows that the face name comes back in Shift-JIS, the same bytes as the
  // input.
  ProgramResult sjis = run("grabletter", {}, sjisScript + "list\n", {{"LC_ALL", "ja_JP.SJIS"}});
  EXPECT_NE(sjis.output.find(platform::fromUtf8("facename:ＭＳ ゴシック\n", platform::CodePage::Cp932)),
            std::string::npos);
  // Equal memory shows that both encodings drew the same text at the same place.
  EXPECT_TRUE(memory() == utf8Drawn);
  size_t text = 0;
  for (int y = 300; y < 340; ++y)
    for (int x = 10; x < 640; ++x) text += pixel(x, y) == 255;
  EXPECT_GT(text, 300u);
}

}  // namespace
}  // namespace tessel::test
