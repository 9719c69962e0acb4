// Frame shapes: the caps a board's settings give, and one result's duration.
#include "gstreamer/frame_shape.h"

#include <charconv>

namespace tessel::gst {

GstClockTime FrameShape::duration() const {
  if (rateNumerator == 0) return GST_CLOCK_TIME_NONE;
  return gst_util_uint64_scale_int(GST_SECOND, rateDenominator, rateNumerator);
}

GstCaps* FrameShape::caps() const {
  return gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, sixteenBit ? "GRAY16_LE" : "GRAY8",
                             "width", G_TYPE_INT, static_cast<int>(width), "height", G_TYPE_INT,
                             static_cast<int>(height), "framerate", GST_TYPE_FRACTION, rateNumerator,
                             rateDenominator, nullptr);
}

std::optional<FrameShape> frameShapeOf(std::string_view precision, std::string_view format,
                                       std::string_view averaging, std::string_view count) {
  FrameShape shape;
  if (precision == "10")
    shape.sixteenBit = true;
  else if (precision != "8")
    return std::nullopt;
  // Mix and frame hold both fields (512 lines); even and odd keep one field of 256 lines.
  if (format == "even" || format == "odd")
    shape.height = 256;
  else if (format != "mix" && format != "frame")
    return std::nullopt;
  if (averaging == "average") {
    // One result per `count` frames.
    int frames = 0;
    auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), frames);
    if (error != std::errc{} || end != count.data() + count.size() || frames < 1) return std::nullopt;
    shape.rateDenominator *= frames;
  } else if (averaging == "integrate") {
    // Each result brings out what was integrated since the one before, when it is asked for.
    shape.rateNumerator = 0;
    shape.rateDenominator = 1;
  } else if (averaging != "off") {
    return std::nullopt;
  }
  return shape;
}

}  // namespace tessel::gst
