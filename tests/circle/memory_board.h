// A board for the demo's logic: 2 MB of frame memory and four registers in memory, with every
// write recorded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "apps/circle/board_routines.h"

namespace circle::test {

class MemoryBoard final : public BoardRoutines {
 public:
  static constexpr uint32_t kSize = 0x200000;

  int32_t brdSelect(int32_t deviceId, int32_t boardIndex) override {
    selections.push_back({deviceId, boardIndex});
    return selectable ? 1 : 0;
  }
  int32_t outb(uint16_t reg, uint16_t value) override {
    registers[reg & 3] = static_cast<uint8_t>(value);
    registerWrites.push_back({reg, value});
    return 1;
  }
  void vmwr_b(int32_t offset, int32_t value) override {
    byteWrites.push_back(offset);
    if (offset >= 0 && static_cast<uint32_t>(offset) < kSize) memory[offset] = static_cast<uint8_t>(value);
  }
  void vmwr_d(int32_t offset, int32_t value) override {
    dwordWrites.push_back({offset, value});
    for (int i = 0; i < 4; ++i)
      if (offset + i >= 0 && static_cast<uint32_t>(offset + i) < kSize)
        memory[offset + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
  }
  std::string unavailableReason() const override { return missing; }

  struct Pair {
    int32_t first;
    int32_t second;
  };
  bool selectable = true;
  std::string missing;
  std::vector<uint8_t> memory = std::vector<uint8_t>(kSize, 0);
  uint8_t registers[4] = {};
  std::vector<Pair> selections;
  std::vector<Pair> registerWrites;
  std::vector<int32_t> byteWrites;
  std::vector<Pair> dwordWrites;
};

}  // namespace circle::test
