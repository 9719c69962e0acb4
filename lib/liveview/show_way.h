// How a show hands its picture to the screen: written through this processor's cache or past it,
// whole or in bands. When the window server runs on another processor, a picture written past the
// cache and sent in bands (the server taking the first rows while the rest is converted) takes
// half the time or less; when it runs on the same processor, the cache is faster and every band
// costs a switch to the server and back. Where the server runs cannot be asked, so the view
// measures: a trial of a few shows each way, then the fastest way for a while, then a trial again.
// Only those two ways are tried: the mixed ones (past the cache whole, through it in bands) were
// slower than one of them wherever the server ran, and a trial of close ways chooses by chance.
#pragma once

#include <cstdint>

namespace tessel {

struct ShowWay {
  bool streamed = false;  // written past the cache (where the converter can)
  int32_t bands = 1;
};

class ShowWayChoice {
 public:
  // The ways tried, in the order of a trial round; a tie goes to the earlier one.
  static constexpr ShowWay kWays[] = {{true, 4}, {false, 1}};
  static constexpr int32_t kWayCount = sizeof kWays / sizeof kWays[0];
  // The first round warms pages and caches and is not counted; each way stands for the median of
  // the others: single shows on a busy machine vary by half, and the fastest show of a few is too
  // often a lucky one.
  static constexpr int32_t kWarmUpRounds = 1;
  static constexpr int32_t kTrialRounds = kWarmUpRounds + 7;
  static constexpr int32_t kTrialShows = kTrialRounds * kWayCount;
  static constexpr int32_t kSettledShows = 1024;  // counted shows between trials
  // The way after a show that converted little: one put of the picture, as a program that holds its
  // picture already puts it. There is little to convert while the server takes a band, and each
  // band costs a request (and a switch where the server shares the processor). The few pixels
  // converted are written as the chosen way writes them: past the cache where the server was found
  // to read from another processor, which then takes them from memory rather than from this
  // processor's cache.
  ShowWay quietWay() const { return {kWays[chosen_].streamed, 1}; }

  // The way of the next show; record must follow before the next call.
  ShowWay next();
  // What that show took, in nanoseconds, and whether it converted most of the picture. Only such
  // shows count: one whose rows were mostly as before says little about the ways.
  void record(int64_t nanoseconds, bool convertedMost);

 private:
  static constexpr int32_t kCounted = kTrialRounds - kWarmUpRounds;
  int32_t shows_ = 0;                        // of the current trial and the settled run after it
  int64_t times_[kWayCount][kCounted] = {};  // of each way in the trial's counted rounds
  int32_t chosen_ = 0;                       // the way of the last trial (before any: the first)
  bool trialTurn_ = false;                   // the way next gave was the trial's turn
  bool quiet_ = false;                       // the last show converted little
};

}  // namespace tessel
