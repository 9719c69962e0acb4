// Files that once broke a loader: each gives its expected result and writes nothing outside the
// clipped rectangle.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "lib/core/lib_error.h"
#include "lib/image/bmp_transfer.h"
#include "board/board_facts.h"
#include "tests/image/image_rig.h"
#include "tests/support/paths.h"

namespace tessel::test {
namespace {

std::string crasher(const char* name) {
  return sourceDir() + "/tests/crashers/" + name;
}

TEST(Crashers, BmpFilesLoadSafely) {
  struct Case {
    const char* file;
    MemoryFormat format;
    int32_t x, y, w, h;
    int32_t result, code;
    int fill;  // the grey the covered part gets, or -1 when not checked
    int32_t coveredWidth, coveredHeight;
  } cases[] = {
      {"bmp_zero_bits_per_pixel.bmp", MemoryFormat::SeparateFrame, -2, -1, 640, 512, 1, 0, 0, 7, 511},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ImageRig rig;
    rig.setFormat(c.format);
    rig.fillWindow(21);
    std::vector<uint8_t> expected(rig.window(), rig.window() + board::kWindowSize);
    int32_t x = c.x, y = c.y, w = c.w, h = c.h;
    ASSERT_TRUE(clipRect(c.format, x, y, w, h));
    EXPECT_EQ(loadBmp(rig.state(), crasher(c.file).c_str(), c.x, c.y, c.w, c.h), c.result);
    EXPECT_EQ(rig.state().lastError, c.code);
    // Outside the clipped rectangle nothing may change; inside, the covered part has its grey.
    for (int32_t Y = y; Y < y + h; ++Y) {
      for (int32_t X = x; X < x + w; ++X) {
        const uint32_t at = pixelOffset(c.format, false, X, Y);
        const bool covered = X - x < c.coveredWidth && Y - y < c.coveredHeight;
        expected[at] = covered && c.fill >= 0 ? static_cast<uint8_t>(c.fill) : rig.window()[at];
      }
    }
    EXPECT_EQ(0, std::memcmp(rig.window(), expected.data(), expected.size()));
  }
}

}  // namespace
}  // namespace tessel::test
