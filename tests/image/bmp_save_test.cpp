// Saving rectangles as 8-bit grey BMP files: the exact bytes, clipping, the bytes right of the
// rectangle, and the failures.
#include <gtest/gtest.h>

#include <cstring>

#include "board/board_facts.h"
#include "lib/core/binding.h"
#include "lib/core/lib_error.h"
#include "lib/image/bmp_transfer.h"
#include "tests/image/bmp_builder.h"
#include "tests/image/image_rig.h"

namespace tessel::test {
namespace {

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t le16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

TEST(BmpSave, WritesTheFixedHeaderAndGreyPalette) {
  ImageRig rig;
  rig.fillWindow(1);
  const std::string path = rig.path("tiny.bmp");
  ASSERT_EQ(saveBmp(rig.state(), path.c_str(), 0, 0, 3, 1), 1);
  const std::vector<uint8_t> f = readFileBytes(path);
  ASSERT_EQ(f.size(), 1082u);
  EXPECT_EQ(f[0], 'B');
  EXPECT_EQ(f[1], 'M');
  struct Field {
    size_t offset, size;
    uint32_t value;
  } fields[] = {{2, 4, 1082}, {6, 2, 0},  {8, 2, 0},  {10, 4, 1078}, {14, 4, 40},
                {18, 4, 3},   {22, 4, 1}, {26, 2, 1}, {28, 2, 8},    {30, 4, 0},
                {34, 4, 4},   {38, 4, 0}, {42, 4, 0}, {46, 4, 256},  {50, 4, 256}};
  for (const Field& field : fields) {
    EXPECT_EQ(field.size == 4 ? le32(f, field.offset) : le16(f, field.offset), field.value)
        << "offset " << field.offset;
  }
  for (uint32_t i = 0; i < 256; ++i) {
    const uint8_t entry[4] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0};
    ASSERT_EQ(0, std::memcmp(&f[54 + 4 * i], entry, 4)) << "entry " << i;
  }
  // The three pixels and the frame-memory byte right of them.
  EXPECT_EQ(0, std::memcmp(&f[1078], rig.window(), 4));
}

// Rows are bottom-up display lines of the clipped rectangle, each w rounded up to 4 bytes of
// frame memory from the left edge.
TEST(BmpSave, StoresClippedDisplayLinesBottomUp) {
  struct Case {
    MemoryFormat format;
    int32_t x, y, w, h;      // as passed
    int32_t cx, cy, cw, ch;  // after clipping
  } cases[] = {
      {MemoryFormat::Mix, 600, 500, 100, 100, 600, 500, 40, 12},
      {MemoryFormat::Mix, 639, 0, 5, 1, 639, 0, 1, 1},  // row reaches bytes 640-642 of the line
      {MemoryFormat::Mix, -10, -10, 20, 20, 0, 0, 10, 10},
      {MemoryFormat::Mix, 0, 0, 640, 512, 0, 0, 640, 512},
      {MemoryFormat::SeparateFrame, 5, 3, 7, 6, 5, 3, 7, 6},
      {MemoryFormat::SeparateOdd, 100, 250, 33, 10, 100, 250, 33, 6},
      {MemoryFormat::SeparateEven, 637, 255, 10, 10, 637, 255, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << static_cast<int>(c.format) << " at " << c.x << ","
                                    << c.y);
    ImageRig rig;
    rig.setFormat(c.format);
    rig.fillWindow(2);
    const std::string path = rig.path("rect.bmp");
    ASSERT_EQ(saveBmp(rig.state(), path.c_str(), c.x, c.y, c.w, c.h), 1);
    const std::vector<uint8_t> f = readFileBytes(path);
    const uint32_t row = (c.cw + 3) / 4 * 4;
    ASSERT_EQ(f.size(), 1078u + row * c.ch);
    EXPECT_EQ(static_cast<int32_t>(le32(f, 18)), c.cw);
    EXPECT_EQ(static_cast<int32_t>(le32(f, 22)), c.ch);
    EXPECT_EQ(le32(f, 2), f.size());
    for (int32_t i = 0; i < c.ch; ++i) {
      const uint8_t* line = rig.window() + pixelOffset(c.format, false, c.cx, c.cy + c.ch - 1 - i);
      ASSERT_EQ(0, std::memcmp(&f[1078 + i * row], line, row)) << "stored row " << i;
    }
  }
}

TEST(BmpSave, RefusesWhatItCannotSave) {
  struct Case {
    const char* what;
    MemoryFormat format;
    uint8_t register1;
    int32_t x, y, w, h;
    int32_t code;
  } cases[] = {
      {"10-bit precision", MemoryFormat::Mix, board::kTenBitPrecision, 0, 0, 10, 10, ErrTenBitMode},
      {"below a field's 256 lines", MemoryFormat::SeparateEven, 0, 600, 500, 100, 100, ErrOutsideFrame},
      {"right of the frame", MemoryFormat::Mix, 0, 640, 0, 10, 10, ErrOutsideFrame},
      {"no width", MemoryFormat::Mix, 0, 0, 0, 0, 10, ErrOutsideFrame},
      {"left of the frame", MemoryFormat::Mix, 0, -10, 0, 10, 10, ErrOutsideFrame},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImageRig rig;
    rig.setFormat(c.format);
    rig.setRegister1(c.register1);
    const std::string path = rig.path("refused.bmp");
    EXPECT_EQ(saveBmp(rig.state(), path.c_str(), c.x, c.y, c.w, c.h), 0);
    EXPECT_EQ(rig.state().lastError, c.code);
    EXPECT_TRUE(readFileBytes(path).empty()) << "no file is made";
  }
}

// A disk that fills up in the headers, the palette or the rows fails the save and keeps the
// bytes written so far.
TEST(BmpSave, DiskFullFailsAndKeepsTheOldFile) {
  for (int64_t budget : {10, 54, 600, 1078, 5000}) {
    SCOPED_TRACE(budget);
    ImageRig rig;
    rig.fillWindow(3);
    const std::string path = rig.path("full.bmp");
    ASSERT_EQ(saveBmp(rig.state(), path.c_str(), 10, 10, 64, 64), 1);
    const std::vector<uint8_t> whole = readFileBytes(path);
    rig.fillWindow(4);
    rig.files().writeBudget = budget;
    EXPECT_EQ(saveBmp(rig.state(), path.c_str(), 10, 10, 64, 64), 0);
    EXPECT_EQ(rig.state().lastError, ErrFileWrite);
    EXPECT_EQ(readFileBytes(path), whole);
  }
}

TEST(BmpSave, FileThatCannotBeMadeFails) {
  ImageRig rig;
  rig.files().refuseCreate = true;
  EXPECT_EQ(saveBmp(rig.state(), rig.path("x.bmp").c_str(), 0, 0, 8, 8), 0);
  EXPECT_EQ(rig.state().lastError, ErrFileOpen);
}

// Both directions read registers 0 and 1 before the file is touched, and register 0 once more to
// clip. Should another program change the memory format between those reads, the rows follow the
// format the rectangle was clipped with: 512 lines addressed as the odd field would reach 256
// lines past the page, beyond the window from the last page.
TEST(BmpTransfer, RowsFollowTheFormatTheRectangleWasClippedWith) {
  for (const bool save : {true, false}) {
    SCOPED_TRACE(save ? "save" : "load");
    ImageRig rig(false);
    GuardedWindow window;
    for (uint32_t i = 0; i < board::kWindowSize; ++i) window.data()[i] = patternByte(12, i);
    uint8_t* base = window.data() + 3 * board::kPageSize;
    setAccessFrame(rig.state(), reinterpret_cast<uintptr_t>(base), rig.state().frame.ioBase,
                   rig.state().frame.driverHandle);
    ScriptedPorts ports(*rig.state().env.ports, rig.state().frame.ioBase);
    ports.register0Script = {static_cast<uint8_t>(MemoryFormat::SeparateOdd),
                             static_cast<uint8_t>(MemoryFormat::Mix)};
    rig.state().env.ports = &ports;
    const std::string path = rig.path("frame.bmp");
    std::vector<uint8_t> rows(640 * 512);  // top row first
    if (save) {
      ASSERT_EQ(saveBmp(rig.state(), path.c_str(), 0, 0, 640, 512), 1);
      const std::vector<uint8_t> f = readFileBytes(path);
      ASSERT_EQ(f.size(), 1078u + rows.size());
      for (int32_t i = 0; i < 512; ++i) std::memcpy(&rows[(511 - i) * 640], &f[1078 + i * 640], 640);
    } else {
      BmpLayout layout{640, 512, 8};
      layout.dataOffset = 54;
      layout.pixel = [](int32_t c, int32_t r) { return static_cast<uint32_t>(c * 5 + r * 3) & 0xFF; };
      writeFileBytes(path, makeBmp(layout));
      ASSERT_EQ(loadBmp(rig.state(), path.c_str(), 0, 0, 640, 512), 1);
      for (int32_t r = 0; r < 512; ++r) {
        for (int32_t c = 0; c < 640; ++c) rows[r * 640 + c] = static_cast<uint8_t>(layout.pixel(c, r));
      }
    }
    for (int32_t y = 0; y < 512; ++y)
      ASSERT_EQ(0, std::memcmp(base + y * 1024, &rows[y * 640], 640)) << "line " << y;
    EXPECT_EQ(ports.registersRead, (std::vector<int>{0, 1, 0}));
  }
}

}  // namespace
}  // namespace tessel::test
