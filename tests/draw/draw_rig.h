// A library state bound to board 0 of a private simulated machine, on the path chosen, with
// direct access to the board's 2 MB window and registers.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "lib/core/frame_layout.h"
#include "board/board_facts.h"
#include "tests/support/sim_fixture.h"

namespace tessel::test {

struct DrawRig {
  explicit DrawRig(bool nt) : library(store, nt) { library.bind(); }

  LibraryState& state() { return library.state(); }
  uint8_t* window() { return store.frame(); }
  void setFormat(MemoryFormat format) { store.setReg(0, static_cast<uint8_t>(format)); }
  void setTenBit(bool on) { store.setReg(1, on ? board::kTenBitPrecision : 0); }
  // Fills the whole window with reproducible noise and returns a copy of it.
  std::vector<uint8_t> fillWindow(uint32_t seed) {
    std::mt19937 random(seed);
    for (uint32_t i = 0; i < board::kWindowSize; ++i) window()[i] = static_cast<uint8_t>(random());
    return snapshot();
  }
  std::vector<uint8_t> snapshot() { return {window(), window() + board::kWindowSize}; }

  SimStore store;
  SimLibrary library;
};

}  // namespace tessel::test
