// The tool frame's pure parts: the option conventions, setting lines, line reading, casing and
// the rectangle test.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "tools/common/board_binding.h"
#include "tools/common/decimal.h"
#include "tools/common/descriptor_io.h"
#include "tools/common/frame_rectangle.h"
#include "tools/common/image_path.h"
#include "tools/common/option_reader.h"
#include "tools/common/print.h"
#include "tools/common/script_reader.h"
#include "tools/common/setting_pattern.h"
#include "tools/common/tool_identity.h"

namespace tessel::tools {
namespace {

constexpr OptionSpec kImageOptions[] = {{'x', OptionKind::Number},
                                        {'y', OptionKind::Number},
                                        {'i', OptionKind::Flag},
                                        {'s', OptionKind::Number, 0, 1},
                                        {'h', OptionKind::Usage}};

ReadOutcome read(std::vector<const char*> args, CommandLine& out, size_t pathBuffer = 200) {
  return readCommandLine(args, kImageOptions, pathBuffer, out);
}

TEST(OptionReader, OutcomesInArgumentOrder) {
  struct Case {
    std::vector<const char*> args;
    ReadOutcome outcome;
  };
  const Case cases[] = {
      {{"/x100", "f"}, ReadOutcome::Ok},
      {{"-X-20"}, ReadOutcome::Ok},
      {{"/x12ab"}, ReadOutcome::Ok},
      {{"/x", "100"}, ReadOutcome::WrongOption},  // the number must follow the letter
      {{"/xabc"}, ReadOutcome::WrongOption},
      {{"/x1", "/X2"}, ReadOutcome::WrongOption},  // once only, either case
      {{"/i", "/I"}, ReadOutcome::WrongOption},
      {{"/q"}, ReadOutcome::WrongOption},
      {{"/"}, ReadOutcome::WrongOption},
      {{"-"}, ReadOutcome::WrongOption},
      {{"/1"}, ReadOutcome::WrongOption},
      {{"/x1", "/?"}, ReadOutcome::Usage},
      {{"/q", "/?"}, ReadOutcome::WrongOption},  // the first error met ends the reading
      {{"/?", "/q"}, ReadOutcome::Usage},
      {{"/H"}, ReadOutcome::Usage},
      {{"a", "b"}, ReadOutcome::Usage},
      {{"a", "b", "/q"}, ReadOutcome::Usage},
      {{"/s0"}, ReadOutcome::Ok},
      {{"/s1"}, ReadOutcome::Ok},
      {{"/s2"}, ReadOutcome::WrongOption},
      {{"/s-1"}, ReadOutcome::WrongOption},
      {{"/tmp/x.bmp"}, ReadOutcome::Ok},  // a path, not option t
      {{"/tmp/a", "/tmp/b"}, ReadOutcome::Usage},
      {{"--", "-x.bmp"}, ReadOutcome::Ok},  // "--" ends the options
      {{"--", "/q", "/r"}, ReadOutcome::Usage},
  };
  for (const Case& c : cases) {
    CommandLine line;
    std::string joined;
    for (const char* a : c.args) joined += std::string(a) + " ";
    EXPECT_EQ(read(c.args, line), c.outcome) << joined;
  }
}

TEST(OptionReader, ValuesAndFile) {
  CommandLine line;
  ASSERT_EQ(read({"/x-20", "/tmp/dir/pic.bmp", "/Y12ab", "/ixyz"}, line), ReadOutcome::Ok);
  EXPECT_EQ(line.value('x', 0), -20);
  EXPECT_EQ(line.value('y', 0), 12);
  EXPECT_TRUE(line.has('i'));
  EXPECT_FALSE(line.has('s'));
  EXPECT_EQ(line.value('s', 7), 7);
  EXPECT_EQ(line.file, "/tmp/dir/pic.bmp");

  CommandLine dashed;
  ASSERT_EQ(read({"--", "-x.bmp"}, dashed), ReadOutcome::Ok);
  EXPECT_FALSE(dashed.has('x'));
  EXPECT_EQ(dashed.file, "-x.bmp");
}

TEST(OptionReader, PathMustFitItsBuffer) {
  CommandLine fits, tooLong;
  EXPECT_EQ(read({std::string(199, 'a').c_str()}, fits), ReadOutcome::Ok);
  std::string path(200, 'a');
  EXPECT_EQ(read({path.c_str()}, tooLong), ReadOutcome::PathTooLong);
  CommandLine unlimited;
  EXPECT_EQ(read({path.c_str()}, unlimited, 0), ReadOutcome::Ok);
}

TEST(Decimal, ScanfRules) {
  EXPECT_EQ(scanDecimal("100"), 100);
  EXPECT_EQ(scanDecimal(" \t+7x"), 7);
  EXPECT_EQ(scanDecimal("-0"), 0);
  EXPECT_EQ(scanDecimal("99999999999"), INT32_MAX);
  EXPECT_EQ(scanDecimal("-99999999999"), INT32_MIN);
  EXPECT_EQ(scanDecimal("-2147483648"), INT32_MIN);
  EXPECT_FALSE(scanDecimal(""));
  EXPECT_FALSE(scanDecimal("+"));
  EXPECT_FALSE(scanDecimal("- 1"));
}

TEST(SettingPattern, ScanfShapedLines) {
  struct Case {
    const char* line;
    std::optional<int32_t> value;
  };
  const Case cases[] = {
      {"x:100", 100}, {"x : 100", 100}, {"   x:100", 100}, {"x:+100 rest", 100}, {"x:-3", -3}, {"x:\t 5", 5},
      {"X:100", {}},  {"x=100", {}},    {"x:", {}},        {"x:abc", {}},        {"xx:1", {}}, {"y:1", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(matchSetting(c.line, "x"), c.value) << c.line;
  EXPECT_EQ(matchSetting("underline : 3", "underline"), 3);
}

TEST(SettingPattern, Keywords) {
  EXPECT_EQ(matchKeyword("  facename :  ＭＳ ゴシック", "facename", 200), "ＭＳ ゴシック");
  EXPECT_EQ(matchKeyword("string:", "string", 200), "");
  EXPECT_FALSE(matchKeyword("strings: x", "string", 200));
  EXPECT_FALSE(matchKeyword("String: x", "string", 200));
  EXPECT_EQ(matchKeyword("string:abcdef", "string", 3), "abc");
}

// The lines of `input`, read from a pipe as a script comes from standard input.
std::vector<std::string> readAll(const std::string& input) {
  int ends[2];
  if (pipe(ends) != 0) throw std::runtime_error("pipe");
  EXPECT_TRUE(writeAll(ends[1], input));  // a pipe holds 64 KB: all of it goes in before any is read
  close(ends[1]);
  ByteReader bytes(ends[0]);
  ScriptReader reader(bytes, false);
  std::vector<std::string> lines;
  for (std::string line; reader.nextLine(line);) lines.push_back(line);
  EXPECT_TRUE(bytes.ended());
  EXPECT_FALSE(bytes.failed());
  close(ends[0]);
  return lines;
}

TEST(ScriptReader, LinesTrimmedAndCut) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(readAll(""), Lines{});
  EXPECT_EQ(readAll("fill  \t\n\n  \nlast"), (Lines{"fill", "", "", "last"}));
  EXPECT_EQ(readAll("a\r\nb\r\n"), (Lines{"a", "b"}));
  EXPECT_EQ(readAll("a\rb\n"), (Lines{"a\rb"}));
  EXPECT_EQ(readAll("a\r"), (Lines{"a\r"}));
  // 199 characters fit a line; the rest is the next line.
  std::string longLine = std::string(199, 'a') + "bc\n";
  EXPECT_EQ(readAll(longLine), (Lines{std::string(199, 'a'), "bc"}));
  // The reader takes 4096 bytes at a time: a carriage return that ends one read and the line feed
  // that begins the next are one line end, and a line across two reads is one line.
  const std::string filler(99, 'x');
  std::string input;
  for (int i = 0; i < 40; ++i) input += filler + "\n";  // 4000 bytes
  Lines acrossLineEnd(40, filler), acrossLine(40, filler);
  acrossLineEnd.insert(acrossLineEnd.end(), {std::string(95, 'z'), "tail"});  // "\r" is byte 4095
  acrossLine.push_back(std::string(150, 'w'));
  EXPECT_EQ(readAll(input + std::string(95, 'z') + "\r\ntail\n"), acrossLineEnd);
  EXPECT_EQ(readAll(input + std::string(150, 'w') + "\n"), acrossLine);
}

TEST(ToolIdentity, TextsFitTheirBuffers) {
  EXPECT_EQ(fitBuffer("grabstore", 50), "grabstore");
  EXPECT_EQ(fitBuffer(std::string(60, 'a').c_str(), 50), std::string(49, 'a'));
  // A character that does not fit whole is left out, not cut.
  EXPECT_EQ(fitBuffer("abcあ", 6), "abc");
  EXPECT_EQ(fitBuffer("abcあ", 7), "abcあ");
  ToolIdentity id = readToolIdentity({.fileDescription = "塗りつぶし", .internalName = "grabpaint"});
  EXPECT_EQ(id.fileDescription, "塗りつぶし");
  EXPECT_FALSE(id.companyName.empty());
  EXPECT_FALSE(id.legalCopyright.empty());
}

TEST(Print, CasingKeepsOtherCharacters) {
  EXPECT_EQ(asciiUpper("grabStore"), "GRABSTORE");
  EXPECT_EQ(asciiLower("GRABSTORE"), "grabstore");
  EXPECT_EQ(asciiUpper("ｸﾞﾗﾌﾞtool文字"), "ｸﾞﾗﾌﾞTOOL文字");
  EXPECT_EQ(asciiLower("ｸﾞﾗﾌﾞTOOL文字"), "ｸﾞﾗﾌﾞtool文字");
}

TEST(ImagePath, BmpByTheLastDot) {
  EXPECT_TRUE(namesBmp("test.bmp"));
  EXPECT_TRUE(namesBmp("test.BmP"));
  EXPECT_TRUE(namesBmp("a.dat.bmp"));
  EXPECT_FALSE(namesBmp("test.bmp.dat"));
  EXPECT_FALSE(namesBmp("dir.bmp/test"));
  EXPECT_FALSE(namesBmp("test"));
  EXPECT_FALSE(namesBmp("test.bmpx"));
}

TEST(FrameRectangle, DefaultsAndRangeTest) {
  CommandLine line;
  const char* args[] = {"/x100"};
  constexpr OptionSpec options[] = {{'x', OptionKind::Number},
                                    {'y', OptionKind::Number},
                                    {'w', OptionKind::Number},
                                    {'h', OptionKind::Number}};
  ASSERT_EQ(readCommandLine(args, options, 200, line), ReadOutcome::Ok);
  FrameRectangle r = rectangleFromOptions(line, 256);
  EXPECT_EQ(r.width, 540);
  EXPECT_EQ(r.height, 256);

  struct Case {
    FrameRectangle r;
    int32_t lines;
    bool accepted;
  };
  const Case cases[] = {
      {{639, 0, 1, 512}, 512, true},      {{640, 0, 1, 512}, 512, false},
      {{-10, 0, 20, 512}, 512, true},     {{-10, 0, 10, 512}, 512, false},
      {{0, 0, 0, 512}, 512, false},       {{0, 256, 640, 1}, 256, false},
      {{0, 255, 640, 1}, 256, true},      {{0, 0, 640, 0}, 512, false},
      {{0, -5, 640, 5}, 512, false},      {{INT32_MAX, 0, INT32_MAX, 1}, 512, false},
      {{-5, 0, INT32_MAX, 1}, 512, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(reachesFrame(c.r, c.lines), c.accepted)
        << c.r.x << " " << c.r.y << " " << c.r.width << " " << c.r.height;
}

TEST(BoardBinding, RegisterNormalisation) {
  // Capture on, live input shown, SeparateEven, 10-bit precision, page 1.
  EXPECT_EQ(normalisedRegisters(0x198B, 0x577E), 0x915A);
  EXPECT_EQ(normalisedRegisters(0x198B, 0x477E), 0x815A);
  EXPECT_EQ(normalisedRegisters(0xFFFF, 0x577E), 0xD77E);
  EXPECT_EQ(normalisedRegisters(0x0000, 0x477E), 0x8050);
}

}  // namespace
}  // namespace tessel::tools
