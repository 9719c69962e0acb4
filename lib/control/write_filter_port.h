// A register port in front of the board: reads go through, and each write is first shown to a
// filter that says whether it goes on. tesselctl puts one in front of the board to print every
// write (--trace) and one that lets none through to rehearse assignments.
#pragma once

#include <functional>

#include "lib/panel/register_port.h"

namespace tessel::control {

class WriteFilterPort final : public panel::RegisterPort {
 public:
  // `pass(offset, value, width)`: true when the write reaches the board.
  using Filter = std::function<bool(uint16_t offset, uint16_t value, int width)>;
  WriteFilterPort(panel::RegisterPort& board, Filter pass) : board_(board), pass_(std::move(pass)) {}

  uint8_t read8(uint16_t offset) override { return board_.read8(offset); }
  uint16_t read16(uint16_t offset) override { return board_.read16(offset); }
  void write8(uint16_t offset, uint8_t value) override {
    if (pass_(offset, value, 1)) board_.write8(offset, value);
  }
  void write16(uint16_t offset, uint16_t value) override {
    if (pass_(offset, value, 2)) board_.write16(offset, value);
  }

 private:
  panel::RegisterPort& board_;
  Filter pass_;
};

}  // namespace tessel::control
