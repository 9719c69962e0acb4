// The choice of a show's way: a trial of shows taking turns, the way of the fastest median kept
// until the next trial.
#include "lib/liveview/show_way.h"

#include <gtest/gtest.h>

namespace tessel {
namespace {

// Runs a trial in which way i takes times[i] ns, with slow first shows and, in one counted round,
// a lucky show of `luckyWay` at a quarter of its time; gives the way chosen.
int32_t trial(ShowWayChoice& choice, const int64_t (&times)[ShowWayChoice::kWayCount],
              int32_t luckyWay = -1) {
  for (int32_t show = 0; show < ShowWayChoice::kTrialShows; ++show) {
    const ShowWay way = choice.next();
    const int32_t i = show % ShowWayChoice::kWayCount, round = show / ShowWayChoice::kWayCount;
    EXPECT_EQ(way.streamed, ShowWayChoice::kWays[i].streamed) << "the trial takes turns";
    EXPECT_EQ(way.bands, ShowWayChoice::kWays[i].bands) << "the trial takes turns";
    int64_t time = times[i];
    if (round < ShowWayChoice::kWarmUpRounds) time *= 10;  // pages, caches
    if (round == ShowWayChoice::kTrialRounds - 2 && i == luckyWay) time /= 4;
    choice.record(time);
  }
  const ShowWay way = choice.next();
  int32_t chosen = -1;
  for (int32_t i = 0; i < ShowWayChoice::kWayCount; ++i)
    if (ShowWayChoice::kWays[i].streamed == way.streamed && ShowWayChoice::kWays[i].bands == way.bands)
      chosen = i;
  return chosen;
}

TEST(ShowWayChoice, KeepsTheFastestWayUntilTheNextTrial) {
  ShowWayChoice choice;
  EXPECT_EQ(trial(choice, {300, 200}), 1);
  for (int32_t show = 0; show < ShowWayChoice::kSettledShows; ++show) {
    ASSERT_EQ(choice.next().bands, ShowWayChoice::kWays[1].bands);
    choice.record(1);  // a fast run of the settled way changes nothing
  }
  EXPECT_EQ(trial(choice, {300, 500}), 0) << "the next trial finds another way faster";
  for (int32_t show = 0; show < ShowWayChoice::kSettledShows; ++show) choice.record(1);
  EXPECT_EQ(trial(choice, {100, 100}), 0) << "a tie goes to the first way";
}

TEST(ShowWayChoice, OneLuckyShowDoesNotChooseASlowerWay) {
  ShowWayChoice choice;
  // Way 1's lucky show is faster than any show of way 0, yet way 0 is faster show for show.
  EXPECT_EQ(trial(choice, {150, 330}, 1), 0);
}

}  // namespace
}  // namespace tessel
