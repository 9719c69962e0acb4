// Raw frame images: the file layout in every format and precision, round trips, what a failed
// transfer leaves behind, and the end of the window.
#include "lib/image/raw_image.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "board/board_facts.h"
#include "lib/core/binding.h"
#include "lib/core/lib_error.h"
#include "tests/image/image_rig.h"

namespace tessel::test {
namespace {

constexpr uint8_t kTenBit = board::kTenBitPrecision;

struct Mode {
  MemoryFormat format;
  bool tenBit;
};

std::string modeName(const testing::TestParamInfo<Mode>& info) {
  static const char* names[] = {"Mix", "", "SeparateEven", "", "SeparateOdd", "", "SeparateFrame"};
  return std::string(names[static_cast<int>(info.param.format)]) +
         (info.param.tenBit ? "TenBit" : "EightBit");
}

uint32_t lineLength(bool tenBit) { return tenBit ? 1280 : 640; }

// The file a frame must give: its display lines in order, each the visible bytes of the line.
std::vector<uint8_t> expectedFile(const uint8_t* base, Mode mode) {
  std::vector<uint8_t> file;
  const uint32_t length = lineLength(mode.tenBit);
  for (int32_t y = 0; y < lineCount(mode.format); ++y) {
    const uint8_t* line = base + pixelOffset(mode.format, mode.tenBit, 0, y);
    file.insert(file.end(), line, line + length);
  }
  return file;
}

class RawEveryMode : public testing::TestWithParam<Mode> {};

// Saving writes the display lines in order; loading them into a different frame changes exactly
// those bytes and nothing else of the window.
TEST_P(RawEveryMode, SaveThenLoadRestoresFrameByteForByte) {
  const Mode mode = GetParam();
  ImageRig rig;
  rig.setFormat(mode.format);
  rig.setRegister1(mode.tenBit ? kTenBit : 0);
  rig.fillWindow(1);
  const std::vector<uint8_t> saved(rig.window(), rig.window() + board::kWindowSize);
  const std::string path = rig.path("frame.raw");

  ASSERT_EQ(storeRawImage(rig.state(), path.c_str()), 1);
  const std::vector<uint8_t> file = readFileBytes(path);
  EXPECT_EQ(file.size(), lineCount(mode.format) * lineLength(mode.tenBit));
  EXPECT_EQ(file, expectedFile(saved.data(), mode));

  rig.fillWindow(2);
  std::vector<uint8_t> expected(rig.window(), rig.window() + board::kWindowSize);
  const uint32_t length = lineLength(mode.tenBit);
  for (int32_t y = 0; y < lineCount(mode.format); ++y) {
    const uint32_t at = pixelOffset(mode.format, mode.tenBit, 0, y);
    std::memcpy(&expected[at], &saved[at], length);
  }
  ASSERT_EQ(restoreRawImage(rig.state(), path.c_str()), 1);
  EXPECT_EQ(0, std::memcmp(rig.window(), expected.data(), expected.size()));
  EXPECT_EQ(rig.state().lastError, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, RawEveryMode,
    testing::Values(Mode{MemoryFormat::Mix, false}, Mode{MemoryFormat::SeparateEven, false},
                    Mode{MemoryFormat::SeparateOdd, false}, Mode{MemoryFormat::SeparateFrame, false},
                    Mode{MemoryFormat::Mix, true}, Mode{MemoryFormat::SeparateEven, true},
                    Mode{MemoryFormat::SeparateOdd, true}, Mode{MemoryFormat::SeparateFrame, true}),
    modeName);

// A file made in one format and loaded in another lands by the loading format's layout.
TEST(RawImage, FileLoadsByTheFormatOfTheBoardAtLoading) {
  struct Case {
    MemoryFormat savedIn, loadedIn;
  } cases[] = {
      {MemoryFormat::Mix, MemoryFormat::SeparateEven},          // first 256 lines to area 0, rest ignored
      {MemoryFormat::SeparateOdd, MemoryFormat::SeparateEven},  // area 1 lands in area 0
      {MemoryFormat::SeparateFrame, MemoryFormat::Mix},         // same picture, display order
  };
  for (const Case& c : cases) {
    ImageRig rig;
    rig.setFormat(c.savedIn);
    rig.fillWindow(3);
    const std::vector<uint8_t> file = expectedFile(rig.window(), {c.savedIn, false});
    const std::string path = rig.path("frame.raw");
    ASSERT_EQ(storeRawImage(rig.state(), path.c_str()), 1);
    rig.fillWindow(4);
    rig.setFormat(c.loadedIn);
    ASSERT_EQ(restoreRawImage(rig.state(), path.c_str()), 1);
    const std::vector<uint8_t> loaded = expectedFile(rig.window(), {c.loadedIn, false});
    ASSERT_LE(loaded.size(), file.size());
    EXPECT_TRUE(std::equal(loaded.begin(), loaded.end(), file.begin()))
        << static_cast<int>(c.savedIn) << " -> " << static_cast<int>(c.loadedIn);
  }
}

// A load that ends early: the lines before are loaded, the short line is stored whole (the
// bytes read, then what the line buffer held), the lines after are untouched.
TEST(RawImage, ShortFilesLeaveTheLinesLoadedSoFar) {
  struct Case {
    const char* what;
    bool tenBit;
    size_t fileSize;
    int64_t readFailsAt;  // -1: the file just ends
    int32_t code;
  } cases[] = {
      {"empty file", false, 0, -1, ErrEndOfFile},
      {"ends inside line 1", false, 1000, -1, ErrEndOfFile},
      {"8-bit frame read in 10-bit precision", true, 327680, -1, ErrEndOfFile},
      {"device fails inside line 7", false, 327680, 5000, ErrFileRead},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImageRig rig;
    rig.setRegister1(c.tenBit ? kTenBit : 0);
    rig.fillWindow(5);
    const std::vector<uint8_t> before(rig.window(), rig.window() + board::kWindowSize);
    std::vector<uint8_t> file(c.fileSize);
    for (size_t i = 0; i < file.size(); ++i) file[i] = patternByte(6, static_cast<uint32_t>(i));
    const std::string path = rig.path("short.raw");
    writeFileBytes(path, file);
    for (size_t i = 0; i < kLineBufferSize; ++i) rig.state().lineBuffer()[i] = static_cast<uint8_t>(i * 7);
    const auto bufferBefore = rig.state().lineBuffer();
    rig.files().readFailsAt = c.readFailsAt;

    EXPECT_EQ(restoreRawImage(rig.state(), path.c_str()), 0);
    EXPECT_EQ(rig.state().lastError, c.code);

    const Mode mode{MemoryFormat::Mix, c.tenBit};
    const size_t length = lineLength(c.tenBit);
    const size_t got = c.readFailsAt >= 0 ? static_cast<size_t>(c.readFailsAt) : c.fileSize;
    const size_t whole = got / length;
    // What the line buffer holds when the short line comes: the last whole line, or its start.
    std::vector<uint8_t> shortLine(bufferBefore.begin(), bufferBefore.begin() + length);
    if (whole > 0)
      std::copy(file.begin() + (whole - 1) * length, file.begin() + whole * length, shortLine.begin());
    std::copy(file.begin() + whole * length, file.begin() + got, shortLine.begin());
    for (int32_t y = 0; y < 512; ++y) {
      const uint8_t* line = rig.window() + pixelOffset(mode.format, c.tenBit, 0, y);
      const uint8_t* old = before.data() + pixelOffset(mode.format, c.tenBit, 0, y);
      if (static_cast<size_t>(y) < whole) {
        ASSERT_EQ(0, std::memcmp(line, file.data() + y * length, length)) << "line " << y;
      } else if (static_cast<size_t>(y) == whole) {
        ASSERT_EQ(0, std::memcmp(line, shortLine.data(), length)) << "short line " << y;
      } else {
        ASSERT_EQ(0, std::memcmp(line, old, length)) << "line " << y;
      }
    }
  }
}

TEST(RawImage, FilesThatCannotBeMadeOrOpenedFail) {
  ImageRig rig;
  const std::string missing = rig.path("no/such/dir/frame.raw");
  EXPECT_EQ(storeRawImage(rig.state(), missing.c_str()), 0);
  EXPECT_EQ(rig.state().lastError, ErrFileOpen);
  rig.state().lastError = 0;
  EXPECT_EQ(restoreRawImage(rig.state(), missing.c_str()), 0);
  EXPECT_EQ(rig.state().lastError, ErrFileOpen);
}

// A directory opens for reading but is no file: it fails as a file that cannot be opened, in
// every precision and also where no line of the frame lies in the window, and frame memory and
// the line buffer stay as they were.
TEST(RawImage, DirectoryFailsAsUnopenedAndChangesNothing) {
  struct Case {
    uint8_t register1;
    bool lastPage;
  } cases[] = {{0, false}, {kTenBit, false}, {static_cast<uint8_t>(kTenBit | 3), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "register 1 " << int{c.register1});
    ImageRig rig;
    GuardedWindow window;
    rig.fillWindow(11);
    rig.setRegister1(c.register1);
    if (c.lastPage) {
      rig.setFormat(MemoryFormat::SeparateOdd);  // no line of it inside the window from page 3
      setAccessFrame(rig.state(), reinterpret_cast<uintptr_t>(window.data()) + 3 * board::kPageSize,
                     rig.state().frame.ioBase, rig.state().frame.driverHandle);
    }
    const std::vector<uint8_t> before(rig.window(), rig.window() + board::kWindowSize);
    const auto bufferBefore = rig.state().lineBuffer();
    const std::string directory = rig.path("frames.raw");
    std::filesystem::create_directory(directory);
    EXPECT_EQ(restoreRawImage(rig.state(), directory.c_str()), 0);
    EXPECT_EQ(rig.state().lastError, ErrFileOpen);
    EXPECT_EQ(0, std::memcmp(rig.window(), before.data(), before.size()));
    EXPECT_TRUE(rig.state().lineBuffer() == bufferBefore);
  }
}

// A disk that fills up keeps the bytes written so far, which are the frame's first bytes.
TEST(RawImage, DiskFullDuringSaveFailsAndLeavesNoFile) {
  ImageRig rig;
  rig.setFormat(MemoryFormat::SeparateFrame);
  rig.fillWindow(7);
  rig.files().writeBudget = 100000;
  const std::string path = rig.path("full.raw");
  EXPECT_EQ(storeRawImage(rig.state(), path.c_str()), 0);
  EXPECT_EQ(rig.state().lastError, ErrFileWrite);
  EXPECT_FALSE(std::filesystem::exists(path)) << "the half-written file is not left behind";
}

// The line buffer is shared: a short load takes its tail from the last line another transfer
// left in it.
TEST(RawImage, ShortLoadTakesItsTailFromTheLastSavedLine) {
  ImageRig rig;
  rig.fillWindow(8);
  const std::string full = rig.path("full.raw"), tiny = rig.path("tiny.raw");
  ASSERT_EQ(storeRawImage(rig.state(), full.c_str()), 1);
  writeFileBytes(tiny, std::vector<uint8_t>(10, 0xEE));
  std::vector<uint8_t> lastLine(rig.window() + 511 * 1024, rig.window() + 511 * 1024 + 640);
  EXPECT_EQ(restoreRawImage(rig.state(), tiny.c_str()), 0);
  EXPECT_EQ(rig.state().lastError, ErrEndOfFile);
  std::fill(lastLine.begin(), lastLine.begin() + 10, 0xEE);
  EXPECT_EQ(0, std::memcmp(rig.window(), lastLine.data(), 640));
}

// In 10-bit precision a frame spans 1 MB from the memory base. From the last access page only
// half of it lies in the window: the transfer moves the lines inside it and fails at the first
// line past its end, touching nothing beyond (the guard page would fault).
TEST(RawImage, TenBitTransferFromTheLastPageStopsAtTheWindowEnd) {
  struct Case {
    MemoryFormat format;
    uint8_t page;
    uint32_t linesInside;
  } cases[] = {
      {MemoryFormat::Mix, 3, 256},       {MemoryFormat::SeparateFrame, 3, 1},
      {MemoryFormat::SeparateOdd, 3, 0}, {MemoryFormat::SeparateEven, 3, 256},
      {MemoryFormat::Mix, 2, 512},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << static_cast<int>(c.format) << " page " << int{c.page});
    ImageRig rig;
    GuardedWindow window;
    for (uint32_t i = 0; i < board::kWindowSize; ++i) window.data()[i] = patternByte(9, i);
    rig.setFormat(c.format);
    rig.setRegister1(static_cast<uint8_t>(kTenBit | c.page));
    // The program mapped this window itself and placed the base at the access page.
    setAccessFrame(rig.state(), reinterpret_cast<uintptr_t>(window.data()) + c.page * board::kPageSize,
                   rig.state().frame.ioBase, rig.state().frame.driverHandle);
    const uint32_t lines = static_cast<uint32_t>(lineCount(c.format));
    const bool whole = c.linesInside == lines;

    const std::string path = rig.path("page.raw");
    EXPECT_EQ(storeRawImage(rig.state(), path.c_str()), whole ? 1 : 0);
    EXPECT_EQ(rig.state().lastError, whole ? 0 : ErrFileWrite);
    // A save that fails leaves no file behind.
    EXPECT_EQ(std::filesystem::exists(path), whole);

    std::vector<uint8_t> frame(lines * 1280u);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = patternByte(10, static_cast<uint32_t>(i));
    writeFileBytes(path, frame);
    rig.state().lastError = 0;
    EXPECT_EQ(restoreRawImage(rig.state(), path.c_str()), whole ? 1 : 0);
    EXPECT_EQ(rig.state().lastError, whole ? 0 : ErrFileRead);
    const uint8_t* base = window.data() + c.page * board::kPageSize;
    for (uint32_t y = 0; y < c.linesInside; ++y) {
      ASSERT_EQ(0, std::memcmp(base + pixelOffset(c.format, true, 0, y), &frame[y * 1280], 1280)) << y;
    }
  }
}

// Bound by the library itself, the base is the window start whatever page register 1 names, so
// the whole 10-bit frame lies inside the window.
TEST(RawImage, TenBitTransferOnAWindowTheLibraryMappedIsWhole) {
  ImageRig rig;
  rig.setRegister1(static_cast<uint8_t>(kTenBit | 3));
  const std::string path = rig.path("whole.raw");
  EXPECT_EQ(storeRawImage(rig.state(), path.c_str()), 1);
  EXPECT_EQ(readFileBytes(path).size(), 512u * 1280u);
  EXPECT_EQ(restoreRawImage(rig.state(), path.c_str()), 1);
  EXPECT_EQ(rig.state().lastError, 0);
}

// Without a bound window there is nothing to move: neither frame memory nor the file is touched.
TEST(RawImage, UnboundFrameFailsWithoutTouchingMemoryOrFile) {
  ImageRig rig;
  rig.state().frame.memoryBase = 0;
  const std::string path = rig.path("none.raw");
  EXPECT_EQ(storeRawImage(rig.state(), path.c_str()), 0);
  EXPECT_EQ(rig.state().lastError, ErrOutsideFrame);
  EXPECT_FALSE(std::filesystem::exists(path));
  writeFileBytes(path, std::vector<uint8_t>(327680, 1));
  rig.state().lastError = 0;
  EXPECT_EQ(restoreRawImage(rig.state(), path.c_str()), 0);
  EXPECT_EQ(rig.state().lastError, ErrOutsideFrame);
}

}  // namespace
}  // namespace tessel::test
