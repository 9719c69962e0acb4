// What the element's frames look like, from the board's settings as tesselctl names them: the
// pixel format from the precision, the lines from the memory format, the rate from averaging.
#pragma once

#include <gst/gst.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace tessel::gst {

struct FrameShape {
  bool sixteenBit = false;  // GRAY16_LE holding the 10-bit levels, else GRAY8
  uint32_t width = 640;
  uint32_t height = 512;
  // Results per second, 30000/1001 for one a video frame; 0/1 when the program's requests time
  // them (integrating).
  int rateNumerator = 30000;
  int rateDenominator = 1001;

  uint32_t depth() const { return sixteenBit ? 16 : 8; }
  size_t stride() const { return size_t{width} * (sixteenBit ? 2 : 1); }
  size_t size() const { return stride() * height; }
  // One result's time, or GST_CLOCK_TIME_NONE when results have no rate.
  GstClockTime duration() const;
  GstCaps* caps() const;  // fixed caps, owned by the caller
};

// The settings' values as `tesselctl set` takes them ("10", "frame", "average", "16"); `count`
// is read only when averaging is "average". Nothing when a value is not one the board has.
std::optional<FrameShape> frameShapeOf(std::string_view precision, std::string_view format,
                                       std::string_view averaging, std::string_view count);

}  // namespace tessel::gst
