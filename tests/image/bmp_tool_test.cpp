// BMP files against a real image tool (ImageMagick's identify and convert): what the saver writes
// opens as the same picture, and what the tool writes at 1, 4, 8 and 24 bits loads to its green
// channel. Skipped where the tool is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/core/lib_error.h"
#include "lib/image/bmp_transfer.h"
#include "board/board_facts.h"
#include "tests/image/image_rig.h"

namespace tessel::test {
namespace {

bool toolsPresent() {
  return access("/usr/bin/identify", X_OK) == 0 && access("/usr/bin/convert", X_OK) == 0;
}

std::string run(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char chunk[256];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, got);
    pclose(pipe);
  }
  return out;
}

TEST(BmpTool, SavedFileOpensAsTheFramePixels) {
  if (!toolsPresent()) GTEST_SKIP() << "ImageMagick is not installed";
  struct Case {
    MemoryFormat format;
    int32_t x, y, w, h;
  } cases[] = {{MemoryFormat::Mix, 601, 500, 100, 100}, {MemoryFormat::SeparateFrame, 3, 7, 641, 33}};
  for (const Case& c : cases) {
    ImageRig rig;
    rig.setFormat(c.format);
    rig.fillWindow(31);
    const std::string path = rig.path("saved.bmp"), grey = rig.path("saved.gray");
    ASSERT_EQ(saveBmp(rig.state(), path.c_str(), c.x, c.y, c.w, c.h), 1);
    int32_t x = c.x, y = c.y, w = c.w, h = c.h;
    ASSERT_TRUE(clipRect(c.format, x, y, w, h));
    EXPECT_EQ(run("/usr/bin/identify -format '%m %w %h %z' " + path),
              "BMP3 " + std::to_string(w) + " " + std::to_string(h) + " 8");
    run("/usr/bin/convert " + path + " -depth 8 gray:" + grey);
    const std::vector<uint8_t> pixels = readFileBytes(grey);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(w) * h);
    for (int32_t row = 0; row < h; ++row) {
      ASSERT_EQ(0, std::memcmp(&pixels[row * w], rig.window() + pixelOffset(c.format, false, x, y + row), w))
          << row;
    }
  }
}

TEST(BmpTool, ToolMadeFilesLoadToTheirGreenChannel) {
  if (!toolsPresent()) GTEST_SKIP() << "ImageMagick is not installed";
  const int32_t W = 37, H = 23;
  struct Case {
    uint16_t bits;
    const char* options;  // turning the colour source into a file of that many bits
  } cases[] = {
      {1, "-threshold 50% -type bilevel"},
      {4, "-colors 16 -type palette"},
      {8, "-colors 200 -type palette"},
      {24, "-type truecolor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    ImageRig rig;
    const std::string source = rig.path("source.ppm"), bmp = rig.path("made.bmp"), rgb = rig.path("made.rgb");
    std::vector<uint8_t> ppm;
    const std::string head = "P6\n" + std::to_string(W) + " " + std::to_string(H) + "\n255\n";
    ppm.assign(head.begin(), head.end());
    for (int32_t r = 0; r < H; ++r) {
      for (int32_t col = 0; col < W; ++col) {
        ppm.insert(ppm.end(), {static_cast<uint8_t>(col * 9), static_cast<uint8_t>(r * 11 + col),
                               static_cast<uint8_t>(col + r * 3)});
      }
    }
    writeFileBytes(source, ppm);
    run("/usr/bin/convert " + source + " " + c.options + " -compress none BMP3:" + bmp);
    const std::vector<uint8_t> file = readFileBytes(bmp);
    ASSERT_GT(file.size(), 54u);
    ASSERT_EQ(file[28], c.bits) << "the tool wrote another bit count";
    run("/usr/bin/convert " + bmp + " -depth 8 rgb:" + rgb);
    const std::vector<uint8_t> colours = readFileBytes(rgb);
    ASSERT_EQ(colours.size(), static_cast<size_t>(W) * H * 3);

    rig.fillWindow(32);
    ASSERT_EQ(loadBmp(rig.state(), bmp.c_str(), 100, 200, W, H), 1);
    for (int32_t r = 0; r < H; ++r) {
      for (int32_t col = 0; col < W; ++col) {
        ASSERT_EQ(rig.window()[(200 + r) * 1024 + 100 + col], colours[(r * W + col) * 3 + 1])
            << col << "," << r;
      }
    }
  }
}

}  // namespace
}  // namespace tessel::test
