// The rectangle of the image tools: options /x /y /w /h, their defaults, and the range test.
#pragma once

#include <cstdint>

#include "tools/common/option_reader.h"

namespace tessel::tools {

struct FrameRectangle {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};

// The options given, with the defaults for the others: x = 0, y = 0, width = 640 - x,
// height = lines - y (from the x and y actually given).
FrameRectangle rectangleFromOptions(const CommandLine& commandLine, int32_t lines);

// True when the rectangle reaches into the frame of `lines` lines (the refusal test of clipping,
// done without overflow).
bool reachesFrame(const FrameRectangle& r, int32_t lines);

}  // namespace tessel::tools
