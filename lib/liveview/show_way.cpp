#include "lib/liveview/show_way.h"

namespace tessel {

ShowWay ShowWayChoice::next() const { return kWays[shows_ < kTrialShows ? shows_ % kWayCount : chosen_]; }

void ShowWayChoice::record(int64_t nanoseconds) {
  if (shows_ < kTrialShows) {
    // The fastest show of each way stands for it: a slow one says more about the rest of the
    // machine (or the first touch of the picture's memory) than about the way.
    int64_t& fastest = fastest_[shows_ % kWayCount];
    if (fastest == 0 || nanoseconds < fastest) fastest = nanoseconds;
    if (shows_ == kTrialShows - 1) {
      chosen_ = 0;
      for (int32_t way = 1; way < kWayCount; ++way)
        if (fastest_[way] < fastest_[chosen_]) chosen_ = way;
    }
  }
  if (++shows_ == kTrialShows + kSettledShows) {
    shows_ = 0;
    for (int64_t& fastest : fastest_) fastest = 0;
  }
}

}  // namespace tessel
