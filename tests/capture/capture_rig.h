// A capture board on a private simulated board: the store, a library state wired to it, and a
// CaptureBoard opened through that state's driver.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "board/board_facts.h"
#include "lib/capture/capture_board.h"
#include "lib/capture/status_text.h"
#include "lib/tessel.h"
#include "tests/support/sim_fixture.h"

namespace tessel::test {

struct CaptureRig {
  explicit CaptureRig(sim::MachineConfig config = SimStore::defaultConfig(), bool platformIsNt = true)
      : store(config), library(store, platformIsNt) {
    int error = 0;
    board = capture::CaptureBoard::open(library.state().env, platformIsNt, 0, error);
    if (!board) ADD_FAILURE() << "no capture board: " << capture::statusText(error);
  }
  // Register 0 and 1 as a program sets them: memory format, precision.
  void setFormat(uint8_t memoryFormat, bool tenBit) {
    store.setReg(0, static_cast<uint8_t>(memoryFormat | TESSEL_DISPLAY_MEMORY));
    store.setReg(1, tenBit ? static_cast<uint8_t>(TESSEL_REG1_TEN_BIT | TESSEL_REG1_LATCH) : 0);
  }

  SimStore store;
  SimLibrary library;
  std::unique_ptr<capture::CaptureBoard> board;
};

// A frame buffer with a guard after the frame, so that a write past its end shows.
struct FrameBuffer {
  FrameBuffer(uint32_t lines, uint32_t depth, size_t stride) : stride(stride), depth(depth) {
    size = (lines - 1) * stride + depth / 8 * 640;
    bytes.assign(size + kGuard, kFill);
  }
  capture::Destination destination() { return {bytes.data(), stride, size, depth}; }
  uint32_t pixel(uint32_t x, uint32_t y) const {
    const uint8_t* line = bytes.data() + y * stride;
    if (depth == 8) return line[x];
    uint16_t value = 0;
    std::memcpy(&value, line + 2 * x, 2);
    return value;
  }
  bool guardIntact() const {
    for (size_t i = size; i < bytes.size(); ++i)
      if (bytes[i] != kFill) return false;
    return true;
  }
  static constexpr size_t kGuard = 4096;
  static constexpr uint8_t kFill = 0xA5;
  size_t stride;
  uint32_t depth;
  size_t size = 0;
  std::vector<uint8_t> bytes;
};

}  // namespace tessel::test
