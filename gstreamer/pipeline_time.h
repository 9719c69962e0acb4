// A frame's CLOCK_MONOTONIC time as the running time of the pipeline that the element is in.
#pragma once

#include <gst/gst.h>

#include <cstdint>

namespace tessel::gst {

// The running time (clock time minus base time) at which `monotonicNs` was on the monotonic
// clock. The system clock of the monotonic type is that clock itself; any other clock (the
// realtime system clock, a network clock) is read beside the monotonic clock, and the time is
// taken back by the distance between the two readings. 0 for a time before the base time;
// GST_CLOCK_TIME_NONE without a clock or base time.
GstClockTime runningTimeOf(GstClock* clock, GstClockTime baseTime, int64_t monotonicNs);

}  // namespace tessel::gst
