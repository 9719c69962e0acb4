// Loading BMP files into rectangles: placement and clipping, every bit count and palette, and
// the failures, including hostile files. Each case checks the whole window: the covered part of
// the rectangle holds the image's grey values and every other byte is as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>

#include "board/board_facts.h"
#include "lib/core/lib_error.h"
#include "lib/image/bmp_transfer.h"
#include "tests/image/bmp_builder.h"
#include "tests/image/image_rig.h"

namespace tessel::test {
namespace {

using Grey = std::function<uint8_t(int32_t, int32_t)>;

struct Rect {
  int32_t x, y, w, h;
};

// The window after loading an image of W x H at `r`, whose rows from `firstRow` down are loaded.
std::vector<uint8_t> expectedWindow(const std::vector<uint8_t>& before, MemoryFormat format, Rect r,
                                    int32_t W, int32_t H, const Grey& grey, int32_t firstRow = 0) {
  std::vector<uint8_t> expected = before;
  int32_t cx = r.x, cy = r.y, cw = r.w, ch = r.h;
  if (!clipRect(format, cx, cy, cw, ch)) return expected;
  for (int32_t Y = cy; Y < cy + ch; ++Y) {
    for (int32_t X = cx; X < cx + cw; ++X) {
      const int64_t c = int64_t{X} - r.x, row = int64_t{Y} - r.y;
      if (c < W && row < H && row >= firstRow) expected[pixelOffset(format, false, X, Y)] = grey(c, row);
    }
  }
  return expected;
}

struct Loaded {
  int32_t result;
  int32_t error;
  std::vector<uint8_t> before;
};

Loaded load(ImageRig& rig, const std::vector<uint8_t>& file, Rect r) {
  rig.fillWindow(11);
  Loaded out{0, 0, std::vector<uint8_t>(rig.window(), rig.window() + board::kWindowSize)};
  const std::string path = rig.path("in.bmp");
  writeFileBytes(path, file);
  out.result = loadBmp(rig.state(), path.c_str(), r.x, r.y, r.w, r.h);
  out.error = rig.state().lastError;
  return out;
}

bool windowIs(ImageRig& rig, const std::vector<uint8_t>& expected) {
  return std::memcmp(rig.window(), expected.data(), expected.size()) == 0;
}

uint8_t ramp(int32_t c, int32_t r) { return static_cast<uint8_t>(c * 3 + r * 7); }

TEST(BmpLoad, PlacesAndClipsTheImage) {
  struct Case {
    const char* what;
    MemoryFormat format;
    int32_t W, H;
    uint16_t bits;
    Rect r;
  } cases[] = {
      {"top-left outside", MemoryFormat::Mix, 100, 100, 8, {-10, -10, 640, 512}},
      {"right and bottom edges", MemoryFormat::Mix, 300, 300, 8, {500, 400, 300, 300}},
      {"image narrower than the frame part", MemoryFormat::Mix, 100, 100, 8, {600, 0, 200, 200}},
      {"above the frame", MemoryFormat::Mix, 100, 100, 8, {0, -10, 100, 50}},
      {"rectangle smaller than the image", MemoryFormat::Mix, 100, 100, 8, {10, 10, 20, 5}},
      {"both fields", MemoryFormat::SeparateFrame, 37, 21, 8, {5, 3, 30, 30}},
      {"odd field", MemoryFormat::SeparateOdd, 50, 300, 8, {20, -30, 100, 400}},
      {"24-bit rows longer than the line buffer", MemoryFormat::Mix, 1000, 3, 24, {-500, 100, 640, 10}},
      {"24-bit rows of 90000 bytes", MemoryFormat::Mix, 30000, 2, 24, {-29700, 7, 30000, 10}},
      {"1-bit rows from the middle", MemoryFormat::Mix, 9000, 4, 1, {-8501, 0, 9000, 4}},
      {"rows past the first megabyte of the file", MemoryFormat::Mix, 640, 2000, 8, {0, 0, 640, 512}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImageRig rig;
    rig.setFormat(c.format);
    BmpLayout layout{c.W, c.H, c.bits};
    Grey grey;
    if (c.bits == 8) {
      layout.palette = paletteWithGreens([] {
        std::vector<uint8_t> g(256);
        for (int i = 0; i < 256; ++i) g[i] = static_cast<uint8_t>(i);
        return g;
      }());
      layout.pixel = [](int32_t col, int32_t row) { return uint32_t{ramp(col, row)}; };
      grey = ramp;
    } else if (c.bits == 24) {
      layout.pixel = [](int32_t col, int32_t row) {
        return 0x110000u * (col & 7) | uint32_t{ramp(col, row)} << 8 | 0x42;
      };
      grey = ramp;
    } else {
      layout.palette = paletteWithGreens({30, 200});
      layout.pixel = [](int32_t col, int32_t row) { return static_cast<uint32_t>((col / 3 + row) & 1); };
      grey = [](int32_t col, int32_t row) { return static_cast<uint8_t>((col / 3 + row) & 1 ? 200 : 30); };
    }
    const Loaded l = load(rig, makeBmp(layout), c.r);
    EXPECT_EQ(l.result, 1);
    EXPECT_TRUE(windowIs(rig, expectedWindow(l.before, c.format, c.r, c.W, c.H, grey)));
  }
}

// Every bit count turns into the green byte of its colour: from the file's palette, from the
// default table when the file has none, from the pixel itself at 24 bits, and 0 at 16 and 32 bits
// or for an index beyond the table.
TEST(BmpLoad, EveryBitCountGivesGreen) {
  const std::vector<uint8_t> standard = {0x00, 0x00, 0x80, 0x80, 0x00, 0x00, 0x80, 0x80,
                                         0xC0, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF};
  auto greens = [](int n, int mul, int add) {
    std::vector<uint8_t> g(n);
    for (int i = 0; i < n; ++i) g[i] = static_cast<uint8_t>(i * mul + add);
    return g;
  };
  struct Case {
    const char* what;
    uint16_t bits;
    bool filePalette;
    std::vector<uint8_t> greens;  // of the file's palette, or of the default table
    std::optional<uint32_t> coloursUsed;
  } cases[] = {
      {"1-bit palette", 1, true, {20, 50}, {}},
      {"1-bit default", 1, false, {0, 255}, {}},
      {"2-bit palette", 2, true, {9, 99, 199, 249}, {}},
      {"2-bit default is zeros", 2, false, {0, 0, 0, 0}, {}},
      {"3-bit fields across bytes", 3, true, greens(8, 31, 1), {}},
      {"4-bit palette", 4, true, greens(16, 16, 5), {}},
      {"4-bit default", 4, false, standard, {}},
      {"8-bit palette", 8, true, greens(256, -1, 255), {}},
      {"8-bit default", 8, false, greens(256, 1, 0), {}},
      {"8-bit indices beyond two entries", 8, true, greens(2, 100, 77), {}},
      {"8-bit palette with no entries counted", 8, true, {}, 0u},
      // A count of 0 with a whole palette in the file means 2^bits entries.
      {"8-bit full palette counted as 0", 8, true, greens(256, -1, 255), 0u},
      {"4-bit full palette counted as 0", 4, true, greens(16, 16, 5), 0u},
      {"24-bit", 24, false, {}, {}},
      {"16-bit", 16, false, {}, {}},
      {"32-bit", 32, false, {}, {}},
  };
  const int32_t W = 13, H = 7;
  const Rect r{3, 2, 640, 512};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImageRig rig;
    BmpLayout layout{W, H, c.bits};
    const uint32_t values = c.bits <= 8 ? 1u << c.bits : 0;
    layout.pixel = [&](int32_t col, int32_t row) {
      const uint32_t v = static_cast<uint32_t>(col * 5 + row * 3);
      return c.bits <= 8 ? v % values : (v * 0x10101u) ^ 0xA5F0C3u;
    };
    if (c.filePalette) {
      layout.palette = paletteWithGreens(c.greens);
      if (c.coloursUsed) layout.coloursUsed = c.coloursUsed;
      if (layout.palette.empty()) layout.dataOffset = 54 + 1024;  // a palette area that counts no entry
    } else {
      layout.dataOffset = 54;
    }
    const Grey grey = [&](int32_t col, int32_t row) -> uint8_t {
      const uint32_t v = layout.pixel(col, row);
      if (c.bits == 24) return static_cast<uint8_t>(v >> 8);
      if (c.bits > 8) return 0;
      return v < c.greens.size() ? c.greens[v] : 0;
    };
    const Loaded l = load(rig, makeBmp(layout), r);
    EXPECT_EQ(l.result, 1);
    EXPECT_TRUE(windowIs(rig, expectedWindow(l.before, MemoryFormat::Mix, r, W, H, grey)));
  }
}

// Failures set their code and write nothing; files with hostile fields fail or load nothing
// instead of reaching outside the rectangle or the buffers.
TEST(BmpLoad, FailuresAndHostileFieldsWriteNothing) {
  auto image = [](int32_t W, int32_t H, uint16_t bits = 8) {
    BmpLayout layout{W, H, bits};
    layout.pixel = [](int32_t c, int32_t r) { return static_cast<uint32_t>(c + r); };
    return layout;
  };
  auto truncated = [](std::vector<uint8_t> f, size_t size) {
    f.resize(size);
    return f;
  };
  BmpLayout palette257 = image(4, 4);
  palette257.palette = paletteWithGreens(std::vector<uint8_t>(16, 1));
  palette257.coloursUsed = 257;
  BmpLayout shortPalette = image(4, 4);
  shortPalette.palette = paletteWithGreens(std::vector<uint8_t>(16, 1));
  BmpLayout pastTheEnd = image(8, 8);
  pastTheEnd.dataOffset = 54;
  std::vector<uint8_t> offsetPastEnd = makeBmp(pastTheEnd);
  offsetPastEnd[10] = 0xA0, offsetPastEnd[11] = 0x86, offsetPastEnd[12] = 0x01;  // 100000
  offsetPastEnd.resize(2000);
  // Sizes no consistent file has, set over a small image.
  auto withSize = [](std::vector<uint8_t> f, uint32_t W, uint32_t H) {
    for (int i = 0; i < 4; ++i)
      f[18 + i] = static_cast<uint8_t>(W >> (8 * i)), f[22 + i] = static_cast<uint8_t>(H >> (8 * i));
    return f;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    Rect r;
    uint8_t register1;
    int32_t result, code;
  } cases[] = {
      {"header only", truncated(makeBmp(image(8, 8)), 14), {0, 0, 8, 8}, 0, 0, ErrFileRead},
      {"info header cut short", truncated(makeBmp(image(8, 8)), 40), {0, 0, 8, 8}, 0, 0, ErrFileRead},
      {"257 palette entries", makeBmp(palette257), {0, 0, 8, 8}, 0, 0, ErrPaletteTooLarge},
      {"palette cut short", truncated(makeBmp(shortPalette), 80), {0, 0, 8, 8}, 0, 0, ErrFileRead},
      {"pixel data offset past the end", offsetPastEnd, {0, 0, 8, 8}, 0, 0, ErrFileRead},
      {"image left of the rectangle", makeBmp(image(10, 10)), {-10, 0, 100, 100}, 0, 0, ErrOutsideFrame},
      {"negative height ending above", makeBmp(image(4, -5)), {0, 5, 100, 100}, 0, 0, ErrOutsideFrame},
      {"negative height", makeBmp(image(4, -5)), {0, 10, 100, 100}, 0, 1, 0},
      {"no width", makeBmp(image(0, 5)), {20, 0, 100, 100}, 0, 1, 0},
      {"no width at the left edge", makeBmp(image(0, 5)), {0, 0, 100, 100}, 0, 0, ErrOutsideFrame},
      {"negative width", makeBmp(image(-5, 5)), {20, 0, 100, 100}, 0, 1, 0},
      {"huge dimensions",
       withSize(makeBmp(image(4, 4, 24)), 0x7FFFFFFF, 0x7FFFFFFF),
       {0, 0, 640, 512},
       0,
       0,
       ErrFileRead},
      {"row length beyond 32 bits",
       withSize(makeBmp(image(4, 2, 32)), 0x40000000, 2),
       {0, 0, 640, 512},
       0,
       0,
       ErrFileRead},
      {"10-bit precision", makeBmp(image(8, 8)), {0, 0, 8, 8}, board::kTenBitPrecision, 0, ErrTenBitMode},
      {"rectangle outside the frame", makeBmp(image(8, 8)), {0, 512, 8, 8}, 0, 0, ErrOutsideFrame},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImageRig rig;
    rig.setRegister1(c.register1);
    const Loaded l = load(rig, c.file, c.r);
    EXPECT_EQ(l.result, c.result);
    EXPECT_EQ(l.error, c.code);
    EXPECT_TRUE(windowIs(rig, l.before));
  }
}

TEST(BmpLoad, MissingFileOrDirectoryFailsToOpen) {
  ImageRig rig;
  rig.fillWindow(12);
  const std::vector<uint8_t> before(rig.window(), rig.window() + board::kWindowSize);
  EXPECT_EQ(loadBmp(rig.state(), rig.path("none.bmp").c_str(), 0, 0, 8, 8), 0);
  EXPECT_EQ(rig.state().lastError, ErrFileOpen);
  rig.state().lastError = 0;
  const std::string directory = rig.path("pictures.bmp");
  std::filesystem::create_directory(directory);
  EXPECT_EQ(loadBmp(rig.state(), directory.c_str(), 0, 0, 8, 8), 0);
  EXPECT_EQ(rig.state().lastError, ErrFileOpen);
  EXPECT_TRUE(windowIs(rig, before));
}

// The line buffer ends holding the start of the last row loaded, the area's top row (here the
// image's), as far as it holds a row: whether the rows come with the file's first read or after it.
TEST(BmpLoad, LineBufferEndsWithTheAreasTopRow) {
  struct Case {
    const char* what;
    int32_t W, H;
    uint16_t bits;
    Rect r;
  } cases[] = {
      {"frame-sized 8-bit picture", 640, 512, 8, {0, 0, 640, 512}},
      {"area of a taller picture, rows past the first read", 640, 2000, 8, {0, 0, 640, 300}},
      {"24-bit rows longer than the line buffer", 1000, 30, 24, {0, 0, 640, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BmpLayout layout{c.W, c.H, c.bits};
    layout.pixel = [](int32_t col, int32_t row) { return uint32_t{ramp(col, row)} * 0x010101u; };
    const std::vector<uint8_t> file = makeBmp(layout);
    ImageRig rig;
    const Loaded l = load(rig, file, c.r);
    ASSERT_EQ(l.result, 1);
    const size_t row = (static_cast<size_t>(c.W) * c.bits + 31) / 32 * 4;
    const size_t dataOffset = file.size() - row * c.H;
    // The area's top row is the image's, stored last.
    const size_t topRow = static_cast<size_t>(c.H - 1);
    const size_t kept = std::min(row, kLineBufferSize);
    const uint8_t* expected = file.data() + dataOffset + topRow * row;
    EXPECT_EQ(0, std::memcmp(rig.state().lineBuffer().data(), expected, kept));
  }
}

// Rows are loaded bottom-up: a file that ends early, or a device that fails, leaves the lower
// part of the area loaded and the upper part as it was.
TEST(BmpLoad, FileEndingInsideTheRowsLoadsTheLowerPart) {
  struct Case {
    const char* what;
    int32_t W;
    bool truncate;  // else the device fails at the same byte
  } cases[] = {{"short file", 20, true}, {"device fails", 20, false}, {"long rows, short file", 30000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t H = 10, wholeRows = 4;
    BmpLayout layout{c.W, H, 24};
    layout.pixel = [](int32_t col, int32_t row) { return uint32_t{ramp(col, row)} << 8; };
    std::vector<uint8_t> file = makeBmp(layout);
    const size_t row = (static_cast<size_t>(c.W) * 24 + 31) / 32 * 4;
    const size_t end = 54 + wholeRows * row + row / 2;
    ImageRig rig;
    if (c.truncate) {
      file.resize(end);
    } else {
      rig.files().readFailsAt = static_cast<int64_t>(end);
    }
    const Rect r{0, 0, 640, 512};
    const Loaded l = load(rig, file, r);
    EXPECT_EQ(l.result, 0);
    EXPECT_EQ(l.error, ErrFileRead);
    EXPECT_TRUE(windowIs(rig, expectedWindow(l.before, MemoryFormat::Mix, r, c.W, H, ramp, H - wholeRows)));
  }
}

// What a load leaves behind.
struct Outcome {
  int32_t result, error;
  std::vector<uint8_t> window;
  std::array<uint8_t, kLineBufferSize> lineBuffer;
  bool operator==(const Outcome&) const = default;
};

// Loads from the same window and line buffer every time. Files whose size is unknown (as a pipe's)
// keep grey rows off the direct way into frame memory.
Outcome loadKnowingSize(ImageRig& rig, const std::vector<uint8_t>& file, Rect r, bool sizeKnown) {
  for (size_t i = 0; i < kLineBufferSize; ++i)
    rig.state().lineBuffer()[i] = patternByte(5, static_cast<uint32_t>(i));
  rig.state().lastError = 0;
  rig.files().sizeUnknown = !sizeKnown;
  const Loaded l = load(rig, file, r);
  return {l.result, l.error, std::vector<uint8_t>(rig.window(), rig.window() + board::kWindowSize),
          rig.state().lineBuffer()};
}

// An 8-bit picture whose pixels differ from row to row and column to column, and whose palette
// is the grey ramp unless it is given.
std::vector<uint8_t> greyPicture(int32_t W, int32_t H, std::vector<uint8_t> greens = {}) {
  if (greens.empty()) {
    greens.resize(256);
    for (int i = 0; i < 256; ++i) greens[i] = static_cast<uint8_t>(i);
  }
  BmpLayout layout{W, H, 8};
  layout.palette = paletteWithGreens(greens);
  layout.pixel = [W](int32_t c, int32_t r) {
    return uint32_t{patternByte(3, static_cast<uint32_t>(r * W + c))};
  };
  return makeBmp(layout);
}

// Grey rows read straight into frame memory leave what reading them through a buffer leaves: the
// window, the line buffer, the result and the error. Files that do not hold every row, other
// palettes and rows with wide margins around the area go through the buffer either way.
TEST(BmpLoad, DirectRowsLeaveWhatBufferedRowsLeave) {
  std::vector<uint8_t> inverted(256);
  for (int i = 0; i < 256; ++i) inverted[i] = static_cast<uint8_t>(255 - i);
  struct Case {
    const char* what;
    int32_t W, H;
    Rect r;
    int64_t cut;  // bytes taken off the file's end; negative: bytes added
    bool direct;
    int32_t result, code;
    uint8_t register1 = 0;
    std::vector<uint8_t> greens = {};
  } cases[] = {
      {"full frame", 640, 512, {0, 0, 640, 512}, 0, true, 1, 0},
      {"negative origin, clipped on every side", 700, 600, {-30, -20, 700, 600}, 0, true, 1, 0},
      {"rows padded to four bytes", 637, 300, {3, 5, 637, 300}, 0, true, 1, 0},
      {"area taller and wider than the image", 101, 50, {10, 10, 300, 300}, 0, true, 1, 0},
      {"margins in rows that take two requests", 645, 512, {-2, 0, 645, 512}, 0, true, 1, 0},
      {"trailing bytes", 640, 512, {0, 0, 640, 512}, -100, true, 1, 0},
      {"file cut inside a row", 637, 300, {3, 5, 637, 300}, 640 * 2 + 300, false, 0, ErrFileRead},
      {"file cut at a row boundary", 637, 300, {3, 5, 637, 300}, 640 * 2, false, 0, ErrFileRead},
      {"wide margin", 1000, 40, {-500, 0, 1000, 40}, 0, false, 1, 0},
      {"palette that maps", 640, 512, {0, 0, 640, 512}, 0, false, 1, 0, 0, inverted},
      {"10-bit mode", 640, 512, {0, 0, 640, 512}, 0, false, 0, ErrTenBitMode, board::kTenBitPrecision},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> file = greyPicture(c.W, c.H, c.greens);
    file.resize(static_cast<size_t>(static_cast<int64_t>(file.size()) - c.cut), 0x77);
    ImageRig rig;
    rig.setRegister1(c.register1);
    const Outcome direct = loadKnowingSize(rig, file, c.r, true);
    EXPECT_EQ(rig.files().scatteredReads > 0, c.direct);
    const Outcome buffered = loadKnowingSize(rig, file, c.r, false);
    EXPECT_EQ(direct.result, c.result);
    EXPECT_EQ(direct.error, c.code);
    EXPECT_TRUE(direct == buffered);
  }
}

// A device that fails inside the rows of a direct load: the rows below are loaded and the line
// buffer ends as with buffered rows; the bytes read of the failing row are already in its frame
// line, within the area, where buffered rows leave that line as it was.
TEST(BmpLoad, DeviceFailingInsideDirectRowsLeavesTheBytesReadOfItsRow) {
  // 648-byte rows: 2 bytes before the area's 640 columns, 6 after; 341 rows a request.
  const int32_t W = 645, H = 512;
  const Rect r{-2, 0, W, H};
  const size_t row = 648, before = 2, columns = 640;
  struct Case {
    const char* what;
    size_t failingRow, at;  // the row counted from the file's first, the byte within it
  } cases[] = {
      {"in the columns", 10, 102},
      {"in the margin before the columns", 10, 1},
      {"in the margin after the columns", 10, before + columns + 3},
      {"at the start of the second request", 341, 0},
      {"inside the second request", 400, 300},
  };
  const std::vector<uint8_t> file = greyPicture(W, H);
  const size_t rowsStart = file.size() - row * H;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImageRig rig;
    rig.files().readFailsAt = static_cast<int64_t>(rowsStart + c.failingRow * row + c.at);
    const Outcome direct = loadKnowingSize(rig, file, r, true);
    ASSERT_GT(rig.files().scatteredReads, 0);
    Outcome expected = loadKnowingSize(rig, file, r, false);
    EXPECT_EQ(expected.error, ErrFileRead);
    const size_t read = std::min(c.at > before ? c.at - before : 0, columns);
    const int32_t line = H - 1 - static_cast<int32_t>(c.failingRow);
    std::memcpy(expected.window.data() + pixelOffset(MemoryFormat::Mix, false, 0, line),
                file.data() + rowsStart + c.failingRow * row + before, read);
    EXPECT_TRUE(direct == expected);
  }
}

}  // namespace
}  // namespace tessel::test
