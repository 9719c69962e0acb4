// The element's parts: the caps a board's settings give, and frame times on the pipeline clock.
#include <gtest/gtest.h>
#include <time.h>

#include "gstreamer/frame_shape.h"
#include "gstreamer/pipeline_time.h"

namespace tessel::gst {
namespace {

struct ShapeCase {
  const char* precision;
  const char* format;
  const char* averaging;
  const char* count;
  const char* caps;  // nullptr: refused
};

TEST(FrameShape, SettingsGiveTheCapsOfTheirFrames) {
  gst_init(nullptr, nullptr);
  const ShapeCase cases[] = {
      {"8", "mix", "off", "", "video/x-raw, format=GRAY8, width=640, height=512, framerate=30000/1001"},
      {"8", "frame", "off", "", "video/x-raw, format=GRAY8, width=640, height=512, framerate=30000/1001"},
      {"10", "mix", "off", "", "video/x-raw, format=GRAY16_LE, width=640, height=512, framerate=30000/1001"},
      {"8", "even", "off", "", "video/x-raw, format=GRAY8, width=640, height=256, framerate=30000/1001"},
      {"10", "odd", "off", "", "video/x-raw, format=GRAY16_LE, width=640, height=256, framerate=30000/1001"},
      {"8", "mix", "average", "16",
       "video/x-raw, format=GRAY8, width=640, height=512, framerate=30000/16016"},
      {"8", "mix", "integrate", "", "video/x-raw, format=GRAY8, width=640, height=512, framerate=0/1"},
      {"12", "mix", "off", "", nullptr},
      {"8", "both", "off", "", nullptr},
      {"8", "mix", "average", "x", nullptr},
      {"8", "mix", "average", "0", nullptr},
      {"8", "mix", "sometimes", "", nullptr},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(std::string(c.precision) + " " + c.format + " " + c.averaging + " " + c.count);
    auto shape = frameShapeOf(c.precision, c.format, c.averaging, c.count);
    ASSERT_EQ(shape.has_value(), c.caps != nullptr);
    if (!shape) continue;
    GstCaps* got = shape->caps();
    GstCaps* want = gst_caps_from_string(c.caps);
    EXPECT_TRUE(gst_caps_is_equal(got, want)) << gst_caps_to_string(got);
    EXPECT_EQ(shape->size(), shape->stride() * shape->height);
    EXPECT_EQ(shape->stride(), 640u * (shape->sixteenBit ? 2 : 1));
    gst_caps_unref(got);
    gst_caps_unref(want);
  }
}

TEST(FrameShape, AResultLastsItsFrames) {
  EXPECT_EQ(frameShapeOf("8", "mix", "off", "")->duration(), 33366666u);
  EXPECT_EQ(frameShapeOf("8", "mix", "average", "4")->duration(), 133466666u);
  EXPECT_EQ(frameShapeOf("8", "mix", "integrate", "")->duration(), GST_CLOCK_TIME_NONE);
}

int64_t monotonicNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

TEST(PipelineTime, TheMonotonicSystemClockIsTheFramesOwn) {
  gst_init(nullptr, nullptr);
  GstClock* clock =
      GST_CLOCK(g_object_new(GST_TYPE_SYSTEM_CLOCK, "clock-type", GST_CLOCK_TYPE_MONOTONIC, nullptr));
  const int64_t frame = monotonicNs();
  EXPECT_EQ(runningTimeOf(clock, 1000, frame), static_cast<GstClockTime>(frame - 1000));
  EXPECT_EQ(runningTimeOf(clock, frame + 5, frame), 0u) << "a frame before the base time";
  EXPECT_EQ(runningTimeOf(nullptr, 0, frame), GST_CLOCK_TIME_NONE);
  EXPECT_EQ(runningTimeOf(clock, GST_CLOCK_TIME_NONE, frame), GST_CLOCK_TIME_NONE);
  gst_object_unref(clock);
}

// The realtime clock is hours away from the monotonic one: a frame 100 ms old is 100 ms before
// that clock's now, not at its monotonic reading.
TEST(PipelineTime, AnotherClockIsReadBesideTheMonotonicClock) {
  gst_init(nullptr, nullptr);
  GstClock* clock =
      GST_CLOCK(g_object_new(GST_TYPE_SYSTEM_CLOCK, "clock-type", GST_CLOCK_TYPE_REALTIME, nullptr));
  const GstClockTime base = gst_clock_get_time(clock) - GST_SECOND;
  const GstClockTime running = runningTimeOf(clock, base, monotonicNs() - 100 * GST_MSECOND);
  // One second since the base time, less the frame's age; generous for a busy machine.
  EXPECT_GT(running, 850 * GST_MSECOND);
  EXPECT_LT(running, 1000 * GST_MSECOND);
  gst_object_unref(clock);
}

}  // namespace
}  // namespace tessel::gst
