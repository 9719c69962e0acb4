// The settings file: its exact lines, the examples of the board's documentation, line ends, pieces
// of long lines, the decimal point under any locale, the atomic replacement, and hostile files.
#include "lib/panel/settings_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

#include "lib/core/lib_error.h"
#include "lib/panel/board_control.h"
#include "tests/panel/panel_rig.h"

namespace tessel::test {
namespace {

using namespace tessel::panel;
namespace id = panel::id;

template <size_t N>
std::string bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

BoardControlState read(PanelRig& rig, const std::string& text) {
  rig.writeSettingsFile(text);
  BoardControlState state;
  readSettings(state, platform::systemFiles());
  return state;
}

TEST(SettingsFile, WithoutAFileTheImageIsZeroAndTheRestKeepsItsValues) {
  PanelRig rig;
  BoardControlState state;
  state.registerImage = 0x1234;
  state.gamma = 1.5;
  state.averagingIndex = 3;
  state.settingsFromFile = true;
  readSettings(state, platform::systemFiles());
  EXPECT_FALSE(state.settingsFromFile);
  EXPECT_EQ(state.registerImage, 0u);
  EXPECT_EQ(state.gamma, 1.5);
  EXPECT_EQ(state.averagingIndex, 3);
  const BoardControlState fresh;
  EXPECT_EQ(fresh.averagingCountIndex, 1);
  EXPECT_EQ(fresh.integrationCount, 2);
  EXPECT_EQ(fresh.gamma, 2.2);
}

TEST(SettingsFile, WrittenLinesCarryTheAveragingModesCode) {
  BoardControlState state;
  state.registerImage = 0x00000110;  // Mix, frame memory shown, access page 1
  state.averagingIndex = 3;
  EXPECT_EQ(formatSettings(state), "PORT_D0=00030110\nINTG_NO=00000002\nGAMMA=2.20\n");
  state.registerImage = 0x0A440110;  // register 2 last read something else
  state.averagingIndex = 9;
  state.integrationCount = -1;
  state.gamma = 0.01;
  EXPECT_EQ(formatSettings(state), "PORT_D0=0a070110\nINTG_NO=ffffffff\nGAMMA=0.01\n");
}

TEST(SettingsFile, DecimalPointIsAPointUnderAnyLocale) {
  const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
  if (german == nullptr) GTEST_SKIP() << "no de_DE.UTF-8 locale (scripts/setup.sh makes it)";
  char check[16];
  std::snprintf(check, sizeof check, "%.2f", 2.5);
  EXPECT_STREQ(check, "2,50") << "the locale really uses a decimal comma";
  PanelRig rig;
  BoardControlState state;
  state.gamma = 1.75;
  EXPECT_EQ(writeSettings(state, platform::systemFiles()), ErrNone);
  EXPECT_NE(rig.settingsFile().find("GAMMA=1.75\n"), std::string::npos);
  const BoardControlState back = read(rig, "GAMMA=2.45\n");
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(back.gamma, 2.45);
}

TEST(SettingsFile, ExamplesReadAsDocumented) {
  PanelRig rig;
  BoardControlState state = read(rig, "PORT_D0=00460000\n");
  EXPECT_EQ(state.averagingIndex, 8);
  EXPECT_EQ(state.averagingCountIndex, 8);
  state = read(rig, "PORT_D0 = 70000\n");
  EXPECT_EQ(state.registerImage, 0x70000u);
  EXPECT_EQ(state.averagingIndex, 9);
  EXPECT_EQ(state.averagingCountIndex, 1) << "integrating leaves the count as it was";
  state = read(rig, "INTG_NO=00000010\n");
  EXPECT_EQ(state.integrationCount, 16);
  state = read(rig, "GAMMA=1.00\n");
  EXPECT_EQ(state.gamma, 1.0);
  for (uint32_t i = 0; i < 1024; i += 51) EXPECT_EQ(lutEntry(LutGamma, state.gamma, i), i);
}

TEST(SettingsFile, LinesEndEitherWayAndLaterLinesWin) {
  PanelRig rig;
  const BoardControlState state =
      read(rig, "# comment\r\nPORT_D0=00000010\r\nINTG_NO=5\r\nGAMMA=3.5  \t\r\nPORT_D0\t=\t0x00020006\r\n");
  EXPECT_EQ(state.registerImage, 0x00020006u);
  EXPECT_EQ(state.averagingIndex, 2);
  EXPECT_EQ(state.integrationCount, 5);
  EXPECT_EQ(state.gamma, 3.5);
}

TEST(SettingsFile, WriteThenReadGivesTheSameState) {
  PanelRig rig;
  BoardControlState state;
  state.registerImage = 0x06001E56;
  state.averagingIndex = 7;
  state.integrationCount = 300;
  state.gamma = 0.45;
  ASSERT_EQ(writeSettings(state, platform::systemFiles()), ErrNone);
  BoardControlState back;
  readSettings(back, platform::systemFiles());
  EXPECT_EQ(back.registerImage, 0x06451E56u);
  EXPECT_EQ(back.averagingIndex, 7);
  EXPECT_EQ(back.averagingCountIndex, 7);
  EXPECT_EQ(back.integrationCount, 300);
  EXPECT_EQ(back.gamma, 0.45);
}

// A file system whose replacement files take only `budget` bytes, as a full disk.
class FullDisk final : public platform::FileSystem {
 public:
  std::unique_ptr<platform::File> create(const char* path) override {
    return platform::systemFiles().create(path);
  }
  std::unique_ptr<platform::File> openRead(const char* path) override {
    return platform::systemFiles().openRead(path);
  }
  std::unique_ptr<platform::ReplacementFile> createReplacement(const char* path) override {
    class Limited final : public platform::ReplacementFile {
     public:
      explicit Limited(std::unique_ptr<platform::ReplacementFile> real) : real_(std::move(real)) {}
      bool read(void* b, size_t n, size_t& done) override { return real_->read(b, n, done); }
      bool write(const void* b, size_t n, size_t& done) override {
        real_->write(b, std::min<size_t>(n, 10), done);
        return done == n;
      }
      bool seek(int64_t p, int64_t& at) override { return real_->seek(p, at); }
      bool skip(int64_t d, int64_t& at) override { return real_->skip(d, at); }
      bool commit() override { return real_->commit(); }

     private:
      std::unique_ptr<platform::ReplacementFile> real_;
    };
    auto real = platform::systemFiles().createReplacement(path);
    return real ? std::make_unique<Limited>(std::move(real)) : nullptr;
  }
};

// The gamma's two decimals are those of the general conversion: every panel position, the ties
// of the binary values (0.125, 0.375, 2.5 hundredths), values just beside a tie, and the rest.
TEST(SettingsFile, GammaIsWrittenWithTheDigitsOfTheGeneralConversion) {
  auto general = [](double value) {
    char digits[400];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 2);
    return error == std::errc() ? std::string(digits, end) : std::string("?");
  };
  std::vector<double> values = {0.0,   -0.0,  0.125,    0.375,     0.625, 0.875,  0.005,    1.005,
                                2.675, 9.995, 9.99,     0.01,      2.2,   -1.005, -0.125,   655.35,
                                1e15,  1e300, HUGE_VAL, -HUGE_VAL, NAN,   0x1p62, 0x1p-1074};
  for (uint32_t position = 0; position <= 0xFFFF; ++position) values.push_back(position / 100.0);
  for (double tie : {0.125, 0.375, 1.125, 7.875, 0.005}) {
    values.push_back(std::nextafter(tie, 0.0));
    values.push_back(std::nextafter(tie, 10.0));
  }
  uint64_t seed = 0x9E3779B97F4A7C15;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 6364136223846793005 + 1442695040888963407;
    values.push_back(static_cast<double>(seed >> 11) / static_cast<double>(uint64_t{1} << 53) * 10);
  }
  for (double value : values) EXPECT_EQ(formatGamma(value), general(value)) << std::hexfloat << value;
}

// Register values in hexadecimal are those of the C library's "%0*X".
TEST(SettingsFile, HexadecimalIsWrittenAsTheCLibraryWritesIt) {
  for (uint32_t value : {0u, 1u, 0xAu, 0x50u, 0xD000u, 0x80000000u, 0xE0000000u, 0xFFFFFFFFu, 0x12345678u})
    for (int digits = 0; digits <= 10; ++digits) {
      char expected[32];
      std::snprintf(expected, sizeof expected, "%0*X", digits, value);
      EXPECT_EQ(formatHex(value, digits), expected) << value << " in " << digits;
    }
}

TEST(SettingsFile, AFailedSaveLeavesTheOldFileWholeAndNoTemporaryFile) {
  PanelRig rig;
  const std::string old = "PORT_D0=00000110\nINTG_NO=00000002\nGAMMA=2.20\n";
  rig.writeSettingsFile(old);
  BoardControlState state;
  state.gamma = 5.0;
  FullDisk full;
  EXPECT_EQ(writeSettings(state, full), ErrFileWrite);
  EXPECT_EQ(rig.settingsFile(), old);

  std::filesystem::remove(rig.store.dir() + "/tessel.dfn");
  std::filesystem::create_directory(rig.store.dir() + "/tessel.dfn");
  EXPECT_EQ(writeSettings(state, platform::systemFiles()), ErrFileOpen) << "a directory cannot be replaced";

  for (const auto& entry : std::filesystem::directory_iterator(rig.store.dir()))
    EXPECT_EQ(entry.path().filename().string().find(".tessel.dfn."), std::string::npos) << entry.path();
}

// Every gamma reads as the C library's full conversion reads it, to the last bit: short numbers
// take a quicker way, long ones, exponents and the rest the full conversion.
TEST(SettingsFile, GammaReadsAsTheFullConversionReadsIt) {
  PanelRig rig;
  EXPECT_TRUE(read(rig, "GAMMA=2.45\n").settingsFromFile);
  std::mt19937 random(7);
  std::vector<std::string> numbers = {"2.2",
                                      "1.",
                                      ".5",
                                      "0.1",
                                      "9.99",
                                      "0.01",
                                      "3.333333333333333",
                                      "1.0000000000000002",
                                      "2.2000000000000001776",
                                      "0.30000000000000004",
                                      "5e-1",
                                      "1.5E0",
                                      "2.e0",
                                      "1.25x",
                                      "7.5.5",
                                      "00000000000002.2"};
  for (int i = 0; i < 20000; ++i) {
    std::string digits(1 + random() % 19, '0');
    for (char& d : digits) d = static_cast<char>('0' + random() % 10);
    const size_t point = random() % 2;  // one or no digit before the point: within the gamma range
    numbers.push_back(digits.substr(0, point) + "." + digits.substr(point));
  }
  for (const std::string& number : numbers) {
    double full = 0;
    std::from_chars(number.data(), number.data() + number.size(), full);
    BoardControlState state;
    applySettingsLine(state, "GAMMA=" + number);
    EXPECT_EQ(state.gamma, std::clamp(full, kMinGamma, kMaxGamma)) << number;
  }
}

// Hostile files: whatever they hold, reading them ends, the state stays within what the panel
// can show and load, and the averaging mode is one of the table's.
TEST(SettingsFile, HostileFilesGiveAUsableState) {
  struct Case {
    const char* name;
    std::string text;
    uint32_t image;
    int averagingIndex;
    int32_t integrationCount;
    double gamma;
  };
  std::string binary;
  for (int i = 0; i < 5000; ++i) binary.push_back(static_cast<char>((i * 7919 + 13) % 256));
  const std::string endless(3 << 20, 'A');  // read to its end in pieces: the next line counts
  const Case cases[] = {
      {"binary", binary, 0, 0, 2, 2.2},
      {"NUL ends the line",
       bytes("PORT_D0=00\0"
             "46FFFF\nGAMMA=3\0.5\n"),
       0, 0, 2, 3.0},
      {"NUL before the key", bytes("\0PORT_D0=00460000\n"), 0, 0, 2, 2.2},
      {"endless line", endless + "\nPORT_D0=00460000\n", 0x460000, 8, 2, 2.2},
      {"piece of a long line", std::string(99, 'x') + "PORT_D0=00020000\n", 0x20000, 2, 2, 2.2},
      {"overlong number", "PORT_D0=00000000110\nINTG_NO=123456789\n", 0x110, 0, 2, 2.2},
      {"number past 32 bits", "PORT_D0=1\nPORT_D0=100000000\n", 1, 0, 2, 2.2},
      {"negative hex", "INTG_NO=-1\n", 0, 0, -1, 2.2},
      {"no digits", "PORT_D0=\nINTG_NO=zz\nGAMMA=.\n", 0, 0, 2, 2.2},
      {"gamma nan", "GAMMA=nan\n", 0, 0, 2, 2.2},
      {"gamma inf", "GAMMA=inf\n", 0, 0, 2, kMaxGamma},
      {"gamma -inf", "GAMMA=-infinity\n", 0, 0, 2, kMinGamma},
      {"gamma 0", "GAMMA=0\n", 0, 0, 2, kMinGamma},
      {"gamma -1", "GAMMA=-1\n", 0, 0, 2, kMinGamma},
      {"gamma 1e308", "GAMMA=1e308\n", 0, 0, 2, kMaxGamma},
      {"gamma 1e999", "GAMMA=1e999\n", 0, 0, 2, kMaxGamma},
      {"gamma 1e-999", "GAMMA=1e-999\n", 0, 0, 2, kMinGamma},
      {"integration ffffffff", "INTG_NO=ffffffff\n", 0, 0, -1, 2.2},
      {"averaging code of no entry", "PORT_D0=ff44ffff\n", 0xFF44FFFF, 0, 2, 2.2},
      {"averaging code 0x47", "PORT_D0=00470000\n", 0x470000, 0, 2, 2.2},
  };
  for (const Case& c : cases) {
    PanelRig rig;
    const BoardControlState state = read(rig, c.text);
    EXPECT_EQ(state.registerImage, c.image) << c.name;
    EXPECT_EQ(state.averagingIndex, c.averagingIndex) << c.name;
    EXPECT_EQ(state.integrationCount, c.integrationCount) << c.name;
    EXPECT_EQ(state.gamma, c.gamma) << c.name;
  }
}

// The reading as the original platform's text stream gives it, done on the whole text at once:
// "\r\n" read as "\n", then pieces of at most 99 characters or through a line feed, each cut at
// its first NUL and stripped of trailing blanks, tabs and line feeds.
BoardControlState readWhole(const std::string& file) {
  std::string text;
  for (size_t i = 0; i < file.size(); ++i)
    if (!(file[i] == '\r' && i + 1 < file.size() && file[i + 1] == '\n')) text.push_back(file[i]);
  BoardControlState state;
  for (size_t at = 0; at < text.size();) {
    const size_t newline = text.find('\n', at);
    const size_t end =
        std::min({newline == std::string::npos ? text.size() : newline + 1, at + 99, text.size()});
    std::string piece = text.substr(at, end - at);
    at = end;
    piece = piece.substr(0, piece.find('\0'));
    while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t' || piece.back() == '\n'))
      piece.pop_back();
    applySettingsLine(state, piece);
  }
  takeAveragingMode(state);
  return state;
}

// Files of every length are read to their end, a piece at a time: beyond 1 MiB, and with line
// ends, pieces and "\r\n" pairs falling across the reader's chunks, as the whole text reads.
TEST(SettingsFile, FilesAreReadToTheEndInPieces) {
  struct Case {
    const char* name;
    std::string text;
    uint32_t image;
    double gamma;
  };
  std::string comments;
  while (comments.size() < (2u << 20)) comments += "# a comment line of the settings file\r\n";
  const std::string carriageAtChunkEnd = std::string(4095, '#') + "\r\nPORT_D0=00010000\r\n";
  const Case cases[] = {
      {"beyond 1 MiB", comments + "GAMMA=1.25\nPORT_D0=00020000\n", 0x20000, 1.25},
      {"\\r\\n across a chunk", carriageAtChunkEnd, 0x10000, 2.2},
      {"lone \\r at the end", "GAMMA=1.5\r", 0, 1.5},
      {"piece ends at a chunk", std::string(99 * 41, 'y') + "GAMMA=4\n", 0, 4.0},
  };
  for (const Case& c : cases) {
    PanelRig rig;
    const BoardControlState state = read(rig, c.text);
    EXPECT_EQ(state.registerImage, c.image) << c.name;
    EXPECT_EQ(state.gamma, c.gamma) << c.name;
  }
  // Random files of keys, line ends, long lines and NULs read as the whole text reads.
  std::mt19937 random(20);
  const std::vector<std::string> parts = {"PORT_D0=00030000",
                                          "PORT_D0 = 00460110",
                                          "INTG_NO=1f",
                                          "GAMMA=0x1p1",
                                          "GAMMA = 3.75",
                                          "\r\n",
                                          "\n",
                                          "\r",
                                          "\t ",
                                          std::string(1, '\0'),
                                          "GAMMA=1.5e0",
                                          "PORT_D0=70000"};
  for (int file = 0; file < 60; ++file) {
    std::string text;
    const size_t length = 3000 + random() % 12000;
    while (text.size() < length) {
      text += random() % 4 == 0 ? std::string(random() % 300, 'z') : parts[random() % parts.size()];
    }
    PanelRig rig;
    const BoardControlState state = read(rig, text);
    const BoardControlState whole = readWhole(text);
    EXPECT_EQ(state.registerImage, whole.registerImage) << file;
    EXPECT_EQ(state.averagingIndex, whole.averagingIndex) << file;
    EXPECT_EQ(state.integrationCount, whole.integrationCount) << file;
    EXPECT_EQ(state.gamma, whole.gamma) << file;
  }
}

// GAMMA reads as %lf reads it, hexadecimal floating numbers included; the C library's conversion
// in the "C" locale is what %lf does.
TEST(SettingsFile, GammaReadsHexadecimalNumbersAsPercentLfDoes) {
  struct Case {
    const char* text;
    double value;  // as read, before the panel's range
  };
  const Case cases[] = {
      {"0x1p3", 8.0},
      {"0X1P-2", 0.25},
      {"0x1.8p1", 3.0},
      {"0x.8p1", 1.0},
      {"0x10", 16.0},
      {"-0x1p3", -8.0},
      {"+0x1.2p0", 1.125},
      {"0x1p", 1.0},
      {"0x", 0.0},
      {"0xg", 0.0},
      {"0x1p99999", HUGE_VAL},
      {"0x1p-99999", 0.0},
      {"0x1.fffffffffffff8p0", 2.0},
      {"0x2.2", 2.125},
      {"0x9.99p0", 9.59765625},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::strtod(c.text, nullptr), c.value) << c.text << ": the table agrees with the C library";
    BoardControlState state;
    applySettingsLine(state, std::string("GAMMA=") + c.text);
    ASSERT_TRUE(state.gammaAsRead) << c.text;
    EXPECT_EQ(*state.gammaAsRead, c.value) << c.text;
    EXPECT_EQ(state.gamma, std::clamp(c.value, kMinGamma, kMaxGamma)) << c.text;
  }
}

// A gamma is written back as the file held it, whatever the panel's range made of it for the
// table, until the panel sets one of its own.
TEST(SettingsFile, AGammaIsWrittenBackAsItWasReadUntilThePanelSetsOne) {
  struct Case {
    const char* held;
    const char* written;
  };
  const Case cases[] = {
      {"2.20", "2.20"},   {"2.2", "2.20"},   {"12.5", "12.50"},           {"0.001", "0.001"},
      {"2.225", "2.225"}, {"0x1p3", "8.00"}, {"0x1p-10", "0.0009765625"}, {"-1", "-1.00"},
      {"0", "0.00"},      {"inf", "inf"},    {"1e-300", "1e-300"},
  };
  for (const Case& c : cases) {
    PanelRig rig;
    rig.writeSettingsFile(std::string("PORT_D0=00000110\nINTG_NO=00000002\nGAMMA=") + c.held + "\n");
    auto model = rig.open();
    model->handle(PanelEvent::click(id::kSaveSettings));
    EXPECT_EQ(rig.settingsFile(),
              std::string("PORT_D0=00000110\nINTG_NO=00000002\nGAMMA=") + c.written + "\n")
        << c.held;
    const double held = std::strtod(c.held, nullptr);
    EXPECT_EQ(read(rig, rig.settingsFile()).gammaAsRead.value_or(NAN), held)
        << c.held << " reads back the same";
  }
  // Once the panel sets a gamma, that one is saved.
  PanelRig rig;
  rig.writeSettingsFile("GAMMA=12.5\n");
  auto model = rig.open();
  model->handle(PanelEvent::position(id::kGammaUpDown, 180));
  model->handle(PanelEvent::click(id::kSaveSettings));
  EXPECT_NE(rig.settingsFile().find("\nGAMMA=1.80\n"), std::string::npos) << rig.settingsFile();
}

}  // namespace
}  // namespace tessel::test
