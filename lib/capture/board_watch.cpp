// Waits on the board. A wait starts with a short burst of reads: a board whose fields come with
// the reads (a simulated board's fast clock) ends its capture within it or shows several fields
// in it, and is then polled without sleeping, its bounds counted in fields. Otherwise fields run
// at video time and the wait sleeps between reads: long sleeps until shortly before the expected
// end, then short ones, so that the end is seen within a fraction of a millisecond.
#include "lib/capture/board_watch.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "board/board_facts.h"

namespace tessel::capture {
namespace {

using namespace tessel::board;

constexpr uint32_t kBurstReads = 64;
constexpr int64_t kMs = 1000000;
// Sleeps: at most this long while the end is far (so that field changes are still seen), and
// this long near it.
constexpr int64_t kFarSleepNs = 8 * kMs;
constexpr int64_t kNearSleepNs = kMs / 4;
// A wait that counts by time gives this much beyond the video time it allows, for a busy machine.
constexpr int64_t kSlackNs = 250 * kMs;
// No field change in this long, over at least this many reads, means the toggle stopped.
constexpr int64_t kNoVideoNs = 300 * kMs;
constexpr uint32_t kNoVideoPolls = 16;
// A field change seen this soon after the read before it dates the boundary.
constexpr int64_t kCloseNs = kMs / 2;

void sleepNs(int64_t ns) {
  timespec at{};
  at.tv_sec = static_cast<time_t>(ns / 1000000000);
  at.tv_nsec = static_cast<long>(ns % 1000000000);
  while (::clock_nanosleep(CLOCK_MONOTONIC, 0, &at, &at) == EINTR) {
  }
}

}  // namespace

int64_t monotonicNs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

WaitStatus BoardWatch::readCapture(uint8_t& value) {
  const uint32_t refusedBefore = port_.refusedAccesses();
  value = port_.read8(kRegister0);
  if (port_.refusedAccesses() != refusedBefore) return WaitStatus::Removed;
  // A port nobody decodes reads all ones. Register 0 can read so (every bit written 1, a capture
  // running, an odd field); register 3 never does: its bits 4-7 always read 0.
  if (value == 0xFF && port_.read8(kRegister3) == 0xFF) return WaitStatus::Removed;
  return WaitStatus::Ok;
}

// The state of one wait: the field changes seen and when, and the bounds.
struct BoardWatch::Poll {
  explicit Poll(BoardWatch& w) : watch(w), beginNs(monotonicNs()), lastChangeNs(beginNs) {}

  // Reads register 0 once and notes a field change: when it came, and to within how much.
  WaitStatus read() {
    const WaitStatus status = watch.readCapture(value);
    if (status != WaitStatus::Ok) return status;
    const int64_t now = monotonicNs();
    const uint8_t field = value & kFieldToggle;
    ++reads;
    changed = reads > 1 && field != toggle;
    if (changed) {
      ++changes;
      // Two fields within a burst come only from fields that follow the reads: known at once,
      // also by a wait that ends within its burst and so never reaches the burst's judgement.
      if (changes >= 2 && reads <= kBurstReads) watch.fast_ = true;
      readsSinceChange = 0;
      lastChangeNs = now;
      changeCloseNs = now - lastReadNs <= kCloseNs ? now : 0;
      readBeforeChangeNs = lastReadNs;
    } else {
      ++readsSinceChange;
    }
    toggle = field;
    lastReadNs = now;
    return WaitStatus::Ok;
  }

  // After the burst: the fields follow the reads when several changed within it.
  void judgeClock() { watch.fast_ = changes >= 2; }

  // NoVideo when the toggle stopped: by reads on a fast clock, by time otherwise.
  bool toggleStopped() const {
    if (watch.fast_) return readsSinceChange >= kFieldPollReads;
    return readsSinceChange >= kNoVideoPolls && monotonicNs() - lastChangeNs > kNoVideoNs;
  }

  BoardWatch& watch;
  int64_t beginNs;
  int64_t lastChangeNs;
  uint8_t value = 0;
  uint8_t toggle = 0;
  uint32_t reads = 0;
  uint32_t changes = 0;
  uint32_t readsSinceChange = 0;
  bool changed = false;  // the last read showed a field change
  int64_t lastReadNs = 0;
  int64_t changeCloseNs = 0;       // the last change, where the read before it was close; else 0
  int64_t readBeforeChangeNs = 0;  // the read before the last change
};

WaitStatus BoardWatch::waitCaptureEnd(EndWait& wait) {
  Poll poll(*this);
  wait.endedBefore = false;
  wait.boundaryNs = 0;
  bool boundarySeen = false;
  // Reads once; true when the capture has ended. The first change at the end's boundary (or
  // later, after a held-up wait) runs the hook; a change before it is half a field earlier.
  auto readEnd = [&](WaitStatus& status) {
    status = poll.read();
    if (status != WaitStatus::Ok) return true;
    // A change after a read past the middle of the capture's last field is its end's boundary
    // (or, after a wait that was held up, a later one).
    if (wait.boundaryKnown && !boundarySeen && poll.changed &&
        poll.readBeforeChangeNs >= wait.earliestEndNs - kFieldNs / 2) {
      boundarySeen = true;
      wait.boundaryNs = poll.changeCloseNs;
      if (wait.atBoundary) wait.atBoundary();
      status = poll.read();  // the end as the board shows it after the boundary
      if (status != WaitStatus::Ok) return true;
    }
    return (poll.value & kCaptureStart) == 0;
  };
  auto finish = [&](WaitStatus status) {
    if (status == WaitStatus::Ok) wait.endNs = wait.boundaryNs != 0 ? wait.boundaryNs : monotonicNs();
    return status;
  };
  WaitStatus status = WaitStatus::Ok;
  for (uint32_t i = 0; i < kBurstReads; ++i) {
    if (readEnd(status)) {
      wait.endedBefore = i == 0 && status == WaitStatus::Ok;
      return finish(status);
    }
  }
  poll.judgeClock();
  const int64_t dueNs = wait.earliestEndNs;
  // The end may come a field after the earliest (a start late in a field), and then late; a wait
  // that begins after the end was due still watches that long, so that a stopped field toggle
  // shows as such.
  const int64_t limitNs = std::max(dueNs, poll.beginNs) + (1 + kSpareFields) * kFieldNs + kSlackNs;
  for (;;) {
    if (fast_) {
      if (poll.changes > wait.fields + kSpareFields) return WaitStatus::Stuck;
    } else {
      const int64_t now = monotonicNs();
      if (now > limitNs) {
        // Looked at once more: a wait that was itself held up may find the capture ended.
        if (readEnd(status)) return finish(status);
        return WaitStatus::Stuck;
      }
      sleepNs(now < dueNs - 2 * kMs ? std::min(dueNs - kMs - now, kFarSleepNs) : kNearSleepNs);
    }
    if (poll.toggleStopped()) return WaitStatus::NoVideo;
    if (readEnd(status)) return finish(status);
  }
}

WaitStatus BoardWatch::waitFieldChange(int64_t& changeNs) {
  Poll poll(*this);
  for (uint32_t i = 0; i < kBurstReads && poll.changes == 0; ++i)
    if (WaitStatus s = poll.read(); s != WaitStatus::Ok) return s;
  if (poll.changes == 0) {
    poll.judgeClock();
    while (poll.changes == 0) {
      if (!fast_) sleepNs(kNearSleepNs);
      if (poll.toggleStopped()) return WaitStatus::NoVideo;
      if (WaitStatus s = poll.read(); s != WaitStatus::Ok) return s;
    }
  }
  changeNs = poll.changeCloseNs != 0 ? poll.changeCloseNs : poll.lastChangeNs;
  return WaitStatus::Ok;
}

WaitStatus BoardWatch::waitFields(uint32_t count) {
  Poll poll(*this);
  for (uint32_t i = 0; i < kBurstReads && poll.changes < count; ++i)
    if (WaitStatus s = poll.read(); s != WaitStatus::Ok) return s;
  if (poll.changes >= count) return WaitStatus::Ok;
  poll.judgeClock();
  const int64_t dueNs = poll.beginNs + count * kFieldNs;
  while (poll.changes < count) {
    if (!fast_) {
      // Every change must be seen: never sleep as long as a field.
      const int64_t now = monotonicNs();
      sleepNs(now < dueNs - 2 * kMs ? std::min(dueNs - kMs - now, kFarSleepNs) : kNearSleepNs);
    }
    if (poll.toggleStopped()) return WaitStatus::NoVideo;
    if (WaitStatus s = poll.read(); s != WaitStatus::Ok) return s;
  }
  return WaitStatus::Ok;
}

}  // namespace tessel::capture
