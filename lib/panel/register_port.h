// The board's registers as the control panel reaches them: registers 0-3 and the look-up-table
// registers, at offsets from the board's I/O base.
#pragma once

#include <cstdint>

#include "lib/core/library_state.h"

namespace tessel::panel {

class RegisterPort {
 public:
  virtual ~RegisterPort() = default;
  // Byte access to register `offset` (0-3).
  virtual uint8_t read8(uint16_t offset) = 0;
  virtual void write8(uint16_t offset, uint8_t value) = 0;
  // Word access: at offset 0 registers 0 (low byte) and 1 (high byte); at the look-up-table
  // registers their 16-bit value.
  virtual uint16_t read16(uint16_t offset) = 0;
  virtual void write16(uint16_t offset, uint16_t value) = 0;
};

// The board bound in a library state, through the library's port primitives: one driver request
// per access on the NT path, port instructions on the direct path. A failed read shows all bits
// set; the byte accesses the driver refused are counted, for a caller that must not take a guess
// for the board's answer (a refused word read cannot be told from all ones, and is not counted).
class LibraryRegisterPort final : public RegisterPort {
 public:
  explicit LibraryRegisterPort(LibraryState& state) : state_(state) {}
  uint8_t read8(uint16_t offset) override;
  void write8(uint16_t offset, uint8_t value) override;
  uint16_t read16(uint16_t offset) override;
  void write16(uint16_t offset, uint16_t value) override;
  uint32_t refusedAccesses() const { return refused_; }

 private:
  uint16_t port(uint16_t offset) const { return static_cast<uint16_t>(state_.frame.ioBase + offset); }
  LibraryState& state_;
  uint32_t refused_ = 0;
};

}  // namespace tessel::panel
