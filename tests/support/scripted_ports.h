// The board's ports on the direct path, recording which register each read asks for and answering
// the reads of register 0 from a script while it lasts: another program changing the memory
// format between two reads of one operation.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ports.h"

namespace tessel::test {

class ScriptedPorts final : public platform::PortSpace {
 public:
  ScriptedPorts(platform::PortSpace& board, uint16_t ioBase) : board_(board), ioBase_(ioBase) {}
  std::vector<uint8_t> register0Script;
  std::vector<int> registersRead;

  uint8_t in8(uint16_t port) override {
    const int n = port - ioBase_;
    if (n >= 0 && n < 4) registersRead.push_back(n);
    if (n == 0 && next_ < register0Script.size()) return register0Script[next_++];
    return board_.in8(port);
  }
  uint16_t in16(uint16_t port) override { return board_.in16(port); }
  uint32_t in32(uint16_t port) override { return board_.in32(port); }
  void out8(uint16_t port, uint8_t value) override { board_.out8(port, value); }
  void out16(uint16_t port, uint16_t value) override { board_.out16(port, value); }
  void out32(uint16_t port, uint32_t value) override { board_.out32(port, value); }

 private:
  platform::PortSpace& board_;
  uint16_t ioBase_;
  size_t next_ = 0;
};

}  // namespace tessel::test
