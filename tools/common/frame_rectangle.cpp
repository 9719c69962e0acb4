// Defaults and range test of the image tools' rectangle.
#include "tools/common/frame_rectangle.h"

#include "board/board_facts.h"

namespace tessel::tools {
namespace {

// a - b as the 32-bit arithmetic of the board's tools computes it (wrapping).
int32_t wrappingDifference(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

}  // namespace

FrameRectangle rectangleFromOptions(const CommandLine& commandLine, int32_t lines) {
  FrameRectangle r;
  r.x = commandLine.value('x', 0);
  r.y = commandLine.value('y', 0);
  r.width = commandLine.value('w', wrappingDifference(board::kVisiblePixels, r.x));
  r.height = commandLine.value('h', wrappingDifference(lines, r.y));
  return r;
}

bool reachesFrame(const FrameRectangle& r, int32_t lines) {
  int64_t right = int64_t{r.x} + r.width;
  int64_t bottom = int64_t{r.y} + r.height;
  return r.x < int32_t{board::kVisiblePixels} && right > 0 && r.width > 0 && r.y < lines && bottom > 0 &&
         r.height > 0;
}

}  // namespace tessel::tools
