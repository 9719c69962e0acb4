// Board control at register level. Every wait polls register 0 with a fixed bound per field, so
// neither a missing board nor a stopped field toggle can hold the caller for long.
#include "lib/panel/board_control.h"

#include <algorithm>
#include <cmath>

#include "board/board_facts.h"

namespace tessel::panel {
namespace {

using namespace tessel::board;

constexpr uint16_t kReg0 = kRegister0;
constexpr uint16_t kReg1 = kRegister1;
constexpr uint16_t kReg2 = kRegister2;
constexpr uint16_t kReg3 = kRegister3;

// The access page's upper bit, which only full memory holds, and the bits register 1 reads back.
constexpr uint8_t kUpperPageBit = 0x02;
constexpr uint8_t kRegister1ReadMask = kRegisters01ReadMask >> 8;

bool validIndex(int averagingIndex) { return averagingIndex >= 0 && averagingIndex <= kIntegrateIndex; }

// Frames a one-shot capture takes in an averaging mode: the averaged count, else one.
uint32_t captureFrames(int averagingIndex) {
  if (averagingIndex >= 1 && averagingIndex <= 8) return 1u << averagingIndex;
  return 1;
}

// A capture in an averaging mode starts in step with the unit: when register 2 shows the sync
// bit, the code is written again a field later.
void resyncAveraging(RegisterPort& port, uint8_t written) {
  if ((port.read8(kReg2) & kAveragingSync) == 0) return;
  waitFields(port, 1);
  port.write8(kReg2, written);
}

// Polls register 0 until the capture-running bit clears. The capture needs `frames` frames; a few
// fields more are allowed, and each field at most the usual poll bound.
bool waitCaptureEnd(RegisterPort& port, uint32_t frames) {
  const uint32_t fieldLimit = 2 * frames + 8;
  uint8_t r0 = port.read8(kReg0);
  uint8_t toggle = r0 & kFieldToggle;
  uint32_t fields = 0;
  uint32_t reads = 0;
  while ((r0 & kCaptureStart) != 0) {
    r0 = port.read8(kReg0);
    if ((r0 & kFieldToggle) != toggle) {
      toggle = r0 & kFieldToggle;
      reads = 0;
      if (++fields > fieldLimit) return false;
    } else if (++reads >= kFieldPollReads) {
      return false;
    }
  }
  return true;
}

}  // namespace

uint8_t averagingCode(int averagingIndex) {
  return validIndex(averagingIndex) ? kAveragingCodes[averagingIndex] : kAveragingCodes[kAveragingOffIndex];
}

bool waitFields(RegisterPort& port, int16_t count) {
  bool allCame = true;
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t noted = port.read8(kReg0) & kFieldToggle;
    uint32_t reads = 0;
    while ((port.read8(kReg0) & kFieldToggle) == noted) {
      if (++reads >= kFieldPollReads) {
        allCame = false;
        break;
      }
    }
  }
  return allCame;
}

uint16_t lutEntry(int mode, double gamma, uint32_t level) {
  level = std::min<uint32_t>(level, kLutMaxLevel);
  if (mode == LutInvert) return static_cast<uint16_t>(kLutMaxLevel - level);
  if (mode != LutGamma) return static_cast<uint16_t>(level);
  const double value = std::pow(level / 1023.0, 1.0 / gamma) * 1023.0 + 0.5;
  // The state keeps gamma positive, so the value lies in 0.5-1023.5; a gamma from elsewhere that
  // is not (zero, negative, not a number) still gives an entry of the table's range.
  if (!(value >= 0.0)) return 0;
  return static_cast<uint16_t>(std::min(value, 1023.0));
}

void loadInputLut(const BoardControlState& state, RegisterPort& port, int mode) {
  for (uint32_t i = 0; i < kLutEntries; ++i) {
    port.write16(kLutAddressRegister, static_cast<uint16_t>(i | kLutAddressWrite));
    port.write16(kLutDataRegister, lutEntry(mode, state.gamma, i));
  }
}

void setAveraging(BoardControlState& state, RegisterPort& port, Averaging mode) {
  switch (mode) {
    case Averaging::Off:
      port.write8(kReg2, kAveragingOff);
      state.averagingIndex = kAveragingOffIndex;
      break;
    case Averaging::Average:
      state.averagingIndex = std::clamp(state.averagingCountIndex, 1, 8);
      port.write8(kReg2, averagingCode(state.averagingIndex) | kAveragingWrite);
      break;
    case Averaging::Integrate:
      port.write8(kReg2, kAveragingCodes[kIntegrateIndex] | kAveragingWrite);
      state.averagingIndex = kIntegrateIndex;
      break;
  }
}

void setAveragingCount(BoardControlState& state, RegisterPort& port, int countIndex) {
  if (countIndex < 1 || countIndex > 8) return;
  state.averagingIndex = state.averagingCountIndex = countIndex;
  port.write8(kReg2, averagingCode(countIndex) | kAveragingWrite);
}

bool singleCapture(const BoardControlState& state, RegisterPort& port, const std::function<void()>& started) {
  const int a = validIndex(state.averagingIndex) ? state.averagingIndex : kAveragingOffIndex;
  const uint8_t w = averagingCode(a) | kAveragingWrite;
  bool fieldsCame = true;
  if (a == kIntegrateIndex) {
    port.write8(kReg2, w);
    const int32_t frames = std::min(state.integrationCount, kMaxIntegrationFrames);
    // A board whose fields stopped would make every frame cost a full poll: stop waiting.
    for (int32_t i = 0; i < frames && fieldsCame; ++i) fieldsCame = waitFields(port, 2);
    port.write8(kReg2, kAveragingOff);
    waitFields(port, 2);
    port.write8(kReg2, kIntegrateCaptureEnd);
  } else if (a != kAveragingOffIndex) {
    port.write8(kReg2, w);
    waitFields(port, 2);
  }
  port.write8(kReg0, static_cast<uint8_t>((port.read8(kReg0) & 0x7E) | kCaptureStart));
  if (started) started();
  if (a != kAveragingOffIndex) resyncAveraging(port, w);
  const bool ended = waitCaptureEnd(port, captureFrames(a));
  if (a == kIntegrateIndex) port.write8(kReg2, kAveragingOff);
  return ended && fieldsCame;
}

void setContinuousCapture(const BoardControlState& state, RegisterPort& port, bool on) {
  const int a = validIndex(state.averagingIndex) ? state.averagingIndex : kAveragingOffIndex;
  const uint8_t w = averagingCode(a) | kAveragingWrite;
  const uint8_t p = on ? (kContinuousCapture | kCaptureStart) : 0;
  if (a != kAveragingOffIndex && on) {
    port.write8(kReg2, w);
    waitFields(port, 2);
  }
  port.write8(kReg0, static_cast<uint8_t>((port.read8(kReg0) & 0x7E) | p));
  if (a != kAveragingOffIndex) resyncAveraging(port, w);
}

bool probeAveragingUnit(RegisterPort& port) {
  port.write8(kReg2, kAveragingUnitProbe);
  waitFields(port, 1);
  return (port.read8(kReg2) & kNoAveragingUnit) == 0;
}

bool probeExtendedCounts(RegisterPort& port) {
  port.write8(kReg2, kExtendedCountsProbe);
  return (port.read8(kReg2) & kExtendedCounts) != 0;
}

bool captureRunning(RegisterPort& port) { return (port.read8(kReg0) & kCaptureStart) != 0; }

void stopCapture(RegisterPort& port) { port.write8(kReg0, static_cast<uint8_t>(port.read8(kReg0) & 0x7E)); }

bool probeFullMemory(BoardControlState& state, RegisterPort& port) {
  // The write of 3 also clears the 10-bit precision bit, so the board answers in 8-bit terms
  // whatever precision the settings hold: full memory keeps both page bits, half memory only the
  // lower one. (Judging a 10-bit setting by "reads 1" would call a half-memory board full, and
  // offer a 10-bit page 1 that runs past its memory, while a full board lost its page 1.)
  // Only full memory holds the upper page bit, so reading it at any time after the write settles
  // the question: register 1 is also read at once, before another program can write it in the
  // wait. A reading of exactly the lower bit after the wait may also be another program's write
  // (a panel putting back page 1): half memory is taken only when two such readings agree. Any
  // other reading is another program's write.
  constexpr int kAttempts = 4;
  state.fullMemory = false;
  int halfReadings = 0;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    port.write8(kReg1, kAccessPageMask);
    const uint8_t atOnce = port.read8(kReg1);
    waitFields(port, 2);
    const uint8_t read = port.read8(kReg1) & kRegister1ReadMask;
    if (((atOnce | read) & kUpperPageBit) != 0) {
      state.fullMemory = true;
      return true;
    }
    if (read == (kAccessPageMask & ~kUpperPageBit) && ++halfReadings == 2) return true;
  }
  return false;
}

bool writePagePresent(RegisterPort& port) { return (port.read8(kReg3) & kWritePagePresent) != 0; }

bool averagingUnitShown(RegisterPort& port) { return (port.read8(kReg2) & kNoAveragingUnit) == 0; }

bool extendedCountsShown(RegisterPort& port) {
  const uint8_t read = port.read8(kReg2);
  return (read & kNoAveragingUnit) == 0 && (read & kExtendedCounts) != 0;
}

bool upperPagesShown(RegisterPort& port) { return (port.read8(kReg1) & kUpperPageBit) != 0; }

void restoreAveraging(const BoardControlState& state, RegisterPort& port) {
  port.write8(kReg2, averagingCode(state.averagingIndex) | kAveragingWrite);
}

void restoreWritePage(const BoardControlState& state, RegisterPort& port) {
  port.write8(kReg3, static_cast<uint8_t>(((state.registerImage >> 24) & 0x0F) | kWritePageWrite));
}

void restoreRegisters01(const BoardControlState& state, RegisterPort& port) {
  port.write16(kReg0,
               static_cast<uint16_t>((state.registerImage & 0xFFFF) | (uint32_t{kRegister1Latch} << 8)));
}

uint32_t readRegisterImage(RegisterPort& port) {
  return (port.read16(kReg0) & kRegisters01ReadMask) |
         (static_cast<uint32_t>(port.read8(kReg2) & kAveragingCodeMask) << 16) |
         (static_cast<uint32_t>(port.read8(kReg3) & kWritePageModeMask) << 24);
}

void restoreRegister1(const BoardControlState& state, RegisterPort& port) {
  port.write8(kReg1, static_cast<uint8_t>(((state.registerImage >> 8) & 0xFF) | kRegister1Latch));
}

bool refreshRegisterImage(BoardControlState& state, RegisterPort& port) {
  waitFields(port, 2);
  const uint32_t image = readRegisterImage(port);
  if (image == (state.registerImage & kRegisterImageMask)) return false;
  state.registerImage = image;
  return true;
}

}  // namespace tessel::panel
