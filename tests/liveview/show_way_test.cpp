// The choice of a show's way: a trial of shows taking turns, the way of the fastest median kept
// until the next trial; shows after one that converted little take one band, written as the chosen
// way writes, and do not count.
#include "lib/liveview/show_way.h"

#include <gtest/gtest.h>

namespace tessel {
namespace {

int32_t indexOf(ShowWay way) {
  for (int32_t i = 0; i < ShowWayChoice::kWayCount; ++i)
    if (ShowWayChoice::kWays[i].streamed == way.streamed && ShowWayChoice::kWays[i].bands == way.bands)
      return i;
  return -1;
}

// The way after a quiet show while way `chosen` is the chosen one.
void expectQuietWay(ShowWay way, int32_t chosen) {
  EXPECT_EQ(way.bands, 1) << "after a quiet show, one band";
  EXPECT_EQ(way.streamed, ShowWayChoice::kWays[chosen].streamed) << "written as the chosen way writes";
}

// Runs a trial in which way i takes times[i] ns, with slow first shows and, in one counted round,
// a lucky show of `luckyWay` at a quarter of its time; with `quiet`, a show that converts little
// and one after it (both taking 1 ns) come before each, while `chosenBefore` is still the chosen
// way. Gives the way chosen.
int32_t trial(ShowWayChoice& choice, const int64_t (&times)[ShowWayChoice::kWayCount], int32_t luckyWay = -1,
              bool quiet = false, int32_t chosenBefore = 0) {
  for (int32_t show = 0; show < ShowWayChoice::kTrialShows; ++show) {
    if (quiet) {
      choice.next();
      choice.record(1, false);
      expectQuietWay(choice.next(), chosenBefore);
      choice.record(1, true);  // not a turn of the trial: not counted
    }
    const int32_t i = show % ShowWayChoice::kWayCount, round = show / ShowWayChoice::kWayCount;
    EXPECT_EQ(indexOf(choice.next()), i) << "the trial takes turns";
    int64_t time = times[i];
    if (round < ShowWayChoice::kWarmUpRounds) time *= 10;  // pages, caches
    if (round == ShowWayChoice::kTrialRounds - 2 && i == luckyWay) time /= 4;
    choice.record(time, true);
  }
  return indexOf(choice.next());
}

void settle(ShowWayChoice& choice, int32_t chosen) {
  for (int32_t show = 0; show < ShowWayChoice::kSettledShows; ++show) {
    ASSERT_EQ(indexOf(choice.next()), chosen);
    choice.record(1, true);  // a fast run of the settled way changes nothing
  }
}

TEST(ShowWayChoice, KeepsTheFastestWayUntilTheNextTrial) {
  ShowWayChoice choice;
  EXPECT_EQ(trial(choice, {300, 200}), 1);
  settle(choice, 1);
  EXPECT_EQ(trial(choice, {300, 500}), 0) << "the next trial finds another way faster";
  settle(choice, 0);
  EXPECT_EQ(trial(choice, {100, 100}), 0) << "a tie goes to the first way";
}

TEST(ShowWayChoice, OneLuckyShowDoesNotChooseASlowerWay) {
  ShowWayChoice choice;
  // Way 1's lucky show is faster than any show of way 0, yet way 0 is faster show for show.
  EXPECT_EQ(trial(choice, {150, 330}, 1), 0);
}

TEST(ShowWayChoice, ShowsAfterAQuietShowTakeOneBandAsTheChosenWayWritesAndDoNotCount) {
  static_assert(ShowWayChoice::kWays[0].streamed != ShowWayChoice::kWays[1].streamed);
  ShowWayChoice choice;
  EXPECT_EQ(trial(choice, {200, 300}, -1, true), 0);
  // Settled, a show after a quiet one takes the quiet way, and the settled way comes back after it.
  for (int32_t show = 0; show < ShowWayChoice::kSettledShows; ++show) {
    ASSERT_EQ(indexOf(choice.next()), 0);
    choice.record(1, false);
    expectQuietWay(choice.next(), 0);
    choice.record(1, true);
  }
  EXPECT_EQ(trial(choice, {500, 300}, -1, true, 0), 1);
  // Once the other way is chosen, quiet shows write as it does.
  choice.next();
  choice.record(1, false);
  expectQuietWay(choice.next(), 1);
}

}  // namespace
}  // namespace tessel
