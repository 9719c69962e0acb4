// The tool side of binding a board: the tool opens the driver and sends the requests itself,
// normalises registers 0 and 1, and hands window, I/O base and handle to the library. The tool
// owns handle and mapping; the library only borrows them.
#pragma once

#include <cstdint>

#include "tools/common/driver_link.h"
#include "tools/common/tool.h"

namespace tessel::tools {

class BoardBinding {
 public:
  explicit BoardBinding(const Tool& tool) : tool_(tool) {}
  ~BoardBinding() { closeBoard(); }
  BoardBinding(const BoardBinding&) = delete;
  BoardBinding& operator=(const BoardBinding&) = delete;

  // Binds board `boardIndex`: returns the window address (never 0), or 0 after printing why.
  uintptr_t openBoard(int32_t boardIndex);
  // Unmaps the window and closes the driver; safe to call again.
  void closeBoard() { link_.close(); }

  uintptr_t window() const { return link_.window(); }
  uint16_t ioBase() const { return link_.ioBase(); }

  // Register `n` (0-3) read with InPort8; 255 when the request fails.
  uint8_t readRegister(uint16_t n) const { return link_.readRegister(n); }
  // Writes register `n` (0-3) with OutPort8; the reply is not examined.
  void writeRegister(uint16_t n, uint8_t value) const { link_.writeRegister(n, value); }
  // Lines of the frame: 256 when the memory format is SeparateEven or SeparateOdd, else 512.
  int lineCount() const;

 private:
  const Tool& tool_;
  DriverLink link_;
};

// The second line every tool prints after openBoard failed: "the memory cannot be had".
void printBindingFailed(const Tool& tool);

// Registers 0 (low byte) and 1 (high byte) after binding: capture stopped, frame memory shown,
// position correction off; `mask` keeps the bits that stay.
inline uint16_t normalisedRegisters(uint16_t old, uint16_t mask) {
  return static_cast<uint16_t>((old & mask) | 0x8050);
}

}  // namespace tessel::tools
