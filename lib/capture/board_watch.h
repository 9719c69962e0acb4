// Waiting on the board: its capture-running bit and its field toggle, read with sleeps in
// between so that a wait for a frame costs the program little processor time, and bounded in
// video time so that a board that stopped answering, a capture that never ends or a field toggle
// that stopped ends the wait with a clear status instead of holding the caller.
#pragma once

#include <cstdint>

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

class BoardWatch {
 public:
  explicit BoardWatch(panel::LibraryRegisterPort& port) : port_(port) {}

  // Waits until the capture-running bit (register 0 bit 0) reads clear. The capture was started
  // at `startNs` and needs `fields` fields. On Ok, `endNs` is when the end was seen, and
  // `endedBefore` tells that the very first read found it ended (the end then lies in the past).
  WaitStatus waitCaptureEnd(uint32_t fields, int64_t startNs, int64_t& endNs, bool& endedBefore);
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
