// What a capture makes of the video input: frames taken through the input look-up table,
// averaged or integrated, and laid into frame memory as the registers say.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/store_layout.h"
#include "sim/video_input.h"

namespace tessel::sim {

// The frames one result is made of: `frames` whole frames from field `firstField` on (each frame
// is that field and the next, one even and one odd).
struct CaptureFrames {
  CaptureMode mode = CaptureMode::Plain;
  uint32_t frames = 1;
  uint32_t firstField = 0;
};

// Where a result goes in the 2 MB window.
struct CaptureTarget {
  uint8_t memoryFormat = 0;  // register 0 AND 6
  bool tenBit = false;       // register 1 bit 4
  uint32_t page = 0;         // the access page, or the write page when register 3 selects one
  size_t fittedBytes = 0;    // frame memory fitted from the window's start; nothing goes beyond
};

// Frames an averaging code of register 2 (bits 0-2 and 6, as the unit reads it back) averages:
// 2 to 256; 1 for code 0; 0 for code 7, which integrates.
uint32_t averagedFrames(uint8_t code);

class CaptureUnit {
 public:
  // Takes the frames and combines them: the mean, rounded, or the sum, held at 1023. Only the
  // fields that `memoryFormat` keeps are taken.
  void combine(const VideoSource& source, const uint16_t* lut, const CaptureFrames& frames,
               uint8_t memoryFormat);
  // The last result: 512 frame lines of 640 levels.
  const std::vector<uint16_t>& levels() const { return levels_; }
  // Writes the last result into frame memory: 8-bit precision keeps the upper 8 bits of each
  // level, 10-bit precision stores the level as a little-endian 16-bit value.
  void place(uint8_t* window, const CaptureTarget& target) const;

 private:
  std::vector<uint32_t> sums_;
  std::vector<uint16_t> field_;
  std::vector<uint16_t> levels_;
};

}  // namespace tessel::sim
