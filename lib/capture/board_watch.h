// Waiting on the board: its capture-running bit and its field toggle, read with sleeps in
// between so that a wait for a frame costs the program little processor time, and bounded in
// video time so that a board that stopped answering, a capture that never ends or a field toggle
// that stopped ends the wait with a clear status instead of holding the caller.
#pragma once

#include <cstdint>
#include <functional>

#include "lib/panel/register_port.h"

namespace tessel::capture {

// Nanoseconds of CLOCK_MONOTONIC.
int64_t monotonicNs();
// One video field and one frame of the board's input (59.94 fields a second).
inline constexpr int64_t kFieldNs = 16683350;
inline constexpr int64_t kFrameNs = 2 * kFieldNs;
// Fields a capture may run late before its wait gives up.
inline constexpr uint32_t kSpareFields = 16;

enum class WaitStatus {
  Ok,
  Removed,  // the board no longer answers: its registers read all ones, or the driver refuses
  Stuck,    // the capture did not end within its fields and the spare ones
  NoVideo,  // the field toggle stopped changing: no video reaches the board
};

// A wait for a capture's end, and what it saw.
struct EndWait {
  uint32_t fields = 2;        // fields the capture needs
  int64_t earliestEndNs = 0;  // it cannot end before: until shortly before, the wait sleeps long
  // True when earliestEndNs is the field boundary the capture ends on, known to within a
  // millisecond: `atBoundary` then runs once the field toggle shows that boundary, before the end
  // is read. The capture's last field is then over, so the board's next capture may be prepared.
  bool boundaryKnown = false;
  std::function<void()> atBoundary;

  int64_t endNs = 0;         // when the end was seen, or the boundary where that was seen closely
  bool endedBefore = false;  // the very first read found it ended: the end lies in the past
  int64_t boundaryNs = 0;    // the end's boundary as the toggle showed it to within 0.5 ms; else 0
};

class BoardWatch {
 public:
  explicit BoardWatch(panel::LibraryRegisterPort& port) : port_(port) {}

  // Waits until the capture-running bit (register 0 bit 0) reads clear.
  WaitStatus waitCaptureEnd(EndWait& wait);
  // Waits for the next change of the field toggle: `changeNs` is when it was seen, within a
  // quarter of a millisecond of the field's boundary where the fields run at video time.
  WaitStatus waitFieldChange(int64_t& changeNs);
  // Waits for `count` changes of the field toggle.
  WaitStatus waitFields(uint32_t count);
  // True when the last wait saw the fields change faster than video time: they follow the reads
  // (a simulated board's fast clock), so no video time passes while nobody reads.
  bool fieldsFollowReads() const { return fast_; }
  // Register 0 as read now; Removed when the board no longer answers.
  WaitStatus readCapture(uint8_t& value);

 private:
  struct Poll;
  panel::LibraryRegisterPort& port_;
  bool fast_ = false;
};

}  // namespace tessel::capture
