// A window's pixels as a real X tool sees them: xwd's dump of the window, read back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessel::test {

struct WindowDump {
  uint32_t width = 0, height = 0, bitsPerPixel = 0, bytesPerLine = 0, byteOrder = 0;
  std::vector<uint16_t> reds;  // red of each colormap entry by pixel value (0 where not given)
  std::vector<uint8_t> pixels;

  // The pixel value at (x, y): a colour at depth 24, a colormap index at depth 8.
  uint32_t pixel(uint32_t x, uint32_t y) const;
};

// Reads an XWD file: the header's 25 big-endian words, the colormap, then the pixels.
bool readWindowDump(const std::string& path, WindowDump& dump);

// Runs "xwd -id window" into `path` and reads it.
bool dumpWindow(const std::string& window, const std::string& path, WindowDump& dump);

}  // namespace tessel::test
