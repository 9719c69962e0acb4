// A register port that reports each write on standard error before it passes it on: what
// `tesselctl --trace` shows, one line a write ("write8 OFFSET 0xVALUE", "write16 ...").
#pragma once

#include <cstdio>

#include "lib/panel/register_port.h"

namespace tessel::tools::ctl {

class TracePort final : public panel::RegisterPort {
 public:
  explicit TracePort(panel::RegisterPort& board) : board_(board) {}
  uint8_t read8(uint16_t offset) override { return board_.read8(offset); }
  uint16_t read16(uint16_t offset) override { return board_.read16(offset); }
  void write8(uint16_t offset, uint8_t value) override {
    std::fprintf(stderr, "write8 %u 0x%02X\n", offset, value);
    board_.write8(offset, value);
  }
  void write16(uint16_t offset, uint16_t value) override {
    std::fprintf(stderr, "write16 %u 0x%04X\n", offset, value);
    board_.write16(offset, value);
  }

 private:
  panel::RegisterPort& board_;
};

}  // namespace tessel::tools::ctl
