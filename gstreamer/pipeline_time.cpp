// Monotonic times onto the pipeline's clock.
#include "gstreamer/pipeline_time.h"

#include <time.h>

namespace tessel::gst {
namespace {

bool isMonotonicSystemClock(GstClock* clock) {
  if (!GST_IS_SYSTEM_CLOCK(clock)) return false;
  GstClockType type = GST_CLOCK_TYPE_REALTIME;
  g_object_get(clock, "clock-type", &type, nullptr);
  return type == GST_CLOCK_TYPE_MONOTONIC;
}

int64_t monotonicNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace

GstClockTime runningTimeOf(GstClock* clock, GstClockTime baseTime, int64_t monotonicNs) {
  if (clock == nullptr || !GST_CLOCK_TIME_IS_VALID(baseTime)) return GST_CLOCK_TIME_NONE;
  int64_t clockTime = monotonicNs;
  if (!isMonotonicSystemClock(clock)) {
    // The frame lies (monotonic now - frame) before the clock's now.
    const int64_t clockNow = static_cast<int64_t>(gst_clock_get_time(clock));
    clockTime = clockNow - (monotonicNow() - monotonicNs);
  }
  if (clockTime < 0 || static_cast<GstClockTime>(clockTime) < baseTime) return 0;
  return static_cast<GstClockTime>(clockTime) - baseTime;
}

}  // namespace tessel::gst
