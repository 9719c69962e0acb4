// The board routines the demo calls: those of the board library ts_vbas, or a test's own.
#pragma once

#include <cstdint>
#include <string>

namespace circle {

class BoardRoutines {
 public:
  virtual ~BoardRoutines() = default;
  // Nonzero when board `boardIndex` of kind `deviceId` is selected.
  virtual int32_t brdSelect(int32_t deviceId, int32_t boardIndex) = 0;
  virtual int32_t outb(uint16_t reg, uint16_t value) = 0;
  virtual void vmwr_b(int32_t offset, int32_t value) = 0;
  virtual void vmwr_d(int32_t offset, int32_t value) = 0;
  // Why the routines could not be reached (the board library could not be loaded, or lacks a
  // routine); empty while they can.
  virtual std::string unavailableReason() const = 0;
};

}  // namespace circle
