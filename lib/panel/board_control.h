// The register-level operations of board control: waiting for video fields, the input look-up
// table, the averaging mode, single and continuous capture, the probes of the optional units, the
// writes that restore the saved registers, and reading the registers back into the image.
#pragma once

#include <cstdint>
#include <functional>

#include "lib/core/library_state.h"
#include "lib/panel/register_port.h"

namespace tessel::panel {

enum LutMode : int { LutOff = 0, LutGamma = 1, LutInvert = 2 };
enum class Averaging { Off, Average, Integrate };

// An integrating capture accumulates at most this many frames (a minute of video), whatever the
// settings file asks for.
inline constexpr int32_t kMaxIntegrationFrames = 1800;

// The averaging code of an averaging index; an index outside the table reads as off.
uint8_t averagingCode(int averagingIndex);

// Waits for `count` changes of the field toggle (2 = one frame). Each change is polled for at most
// 0x100000 register-0 reads; false when one never came.
bool waitFields(RegisterPort& port, int16_t count);

// Loads the input look-up table: LutGamma with the state's gamma, LutInvert, or else identity.
void loadInputLut(const BoardControlState& state, RegisterPort& port, int mode);
// The entry value of input level `level` (0-1023) in the table of `mode`; always 0-1023.
uint16_t lutEntry(int mode, double gamma, uint32_t level);

void setAveraging(BoardControlState& state, RegisterPort& port, Averaging mode);
// Averaging over 2^countIndex frames; countIndex 1-8 (others are ignored).
void setAveragingCount(BoardControlState& state, RegisterPort& port, int countIndex);

// One shot in the current averaging mode. `started` runs once the capture has been started.
// False when the board did not end the capture within the frames it needs (and some to spare),
// or its field toggle stopped: the wait is bounded, the capture is left to the board.
bool singleCapture(const BoardControlState& state, RegisterPort& port,
                   const std::function<void()>& started = {});
void setContinuousCapture(const BoardControlState& state, RegisterPort& port, bool on);

// Whether a capture runs (one shot or continuous): register 0 reads its start bit.
bool captureRunning(RegisterPort& port);
// Ends a running capture: register 0 as it reads, without the start and continuous bits.
void stopCapture(RegisterPort& port);

// The probes of panel start. They write registers 1 and 2, which a running capture uses (the page
// probe sends it to page 3 for a frame): they run only while no capture runs.
bool probeAveragingUnit(RegisterPort& port);   // true when a unit is fitted
bool probeExtendedCounts(RegisterPort& port);  // true when counts up to 256 are offered
// Sets the state's FullMemory. Another program that writes register 1 while the probe waits can
// make one reading say nothing; the probe is then repeated a few times. False when no reading gave
// an answer (FullMemory is then clear).
bool probeFullMemory(BoardControlState& state, RegisterPort& port);
bool writePagePresent(RegisterPort& port);

// What the registers show of the units without a write, for a panel opened under a running
// capture. The averaging unit's absence reads in register 2 whatever was written; counts up to 256
// and the upper pages show only while in use (an extended code in register 2, an upper access page
// in register 1), so false means "not known" there.
bool averagingUnitShown(RegisterPort& port);
bool extendedCountsShown(RegisterPort& port);
bool upperPagesShown(RegisterPort& port);

// The restoring writes of panel start, from the state.
void restoreAveraging(const BoardControlState& state, RegisterPort& port);    // register 2
void restoreWritePage(const BoardControlState& state, RegisterPort& port);    // register 3
void restoreRegisters01(const BoardControlState& state, RegisterPort& port);  // registers 0 and 1
// Register 1 alone, as the restoring write gives it: what the page probe changed.
void restoreRegister1(const BoardControlState& state, RegisterPort& port);

// Registers 0-3 as they read now, under the register-image mask.
uint32_t readRegisterImage(RegisterPort& port);

// Reads registers 0-3 after a frame; true when the masked image differs from the state's, which
// then takes it (the bits outside the mask cleared).
bool refreshRegisterImage(BoardControlState& state, RegisterPort& port);

}  // namespace tessel::panel
