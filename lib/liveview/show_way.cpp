#include "lib/liveview/show_way.h"

#include <algorithm>

namespace tessel {

ShowWay ShowWayChoice::next() {
  // After a show that converted little the next one likely does too: it takes the quiet way rather
  // than a turn of the trial.
  trialTurn_ = shows_ < kTrialShows && !quiet_;
  if (quiet_) return quietWay();
  return kWays[trialTurn_ ? shows_ % kWayCount : chosen_];
}

void ShowWayChoice::record(int64_t nanoseconds, bool convertedMost) {
  quiet_ = !convertedMost;
  if (!convertedMost) return;
  if (shows_ < kTrialShows) {
    if (!trialTurn_) return;  // it followed a quiet show
    const int32_t round = shows_ / kWayCount;
    if (round >= kWarmUpRounds) times_[shows_ % kWayCount][round - kWarmUpRounds] = nanoseconds;
    if (shows_ == kTrialShows - 1) {
      int64_t medians[kWayCount];
      for (int32_t way = 0; way < kWayCount; ++way) {
        int64_t* times = times_[way];
        std::nth_element(times, times + kCounted / 2, times + kCounted);
        medians[way] = times[kCounted / 2];
      }
      chosen_ = static_cast<int32_t>(std::min_element(medians, medians + kWayCount) - medians);
    }
  }
  if (++shows_ == kTrialShows + kSettledShows) shows_ = 0;
}

}  // namespace tessel
