// The simulated board the export benchmarks work on: a private store in a temporary directory,
// and the board bound with frmOpen as a user's program binds it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "lib/tessel.h"

namespace tessel::bench {

// A temporary directory whose "sim" holds the store (TESSEL_SIM_DIR, inherited by the processes
// started later); removed with everything in it at the end. The board runs on the fast clock
// (TESSEL_SIM_CLOCK, inherited too): on the real clock every register access lasts a bus cycle,
// a wait of the simulated bus that would be timed as the library's own work.
struct BenchStore {
  BenchStore() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessel-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    dir = pattern;
    setenv("TESSEL_SIM_DIR", (dir + "/sim").c_str(), 1);
    setenv("TESSEL_SIM_CLOCK", "fast", 1);
  }
  ~BenchStore() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  BenchStore(const BenchStore&) = delete;
  BenchStore& operator=(const BenchStore&) = delete;
  std::string path(const char* name) const { return dir + "/" + name; }
  std::string dir;
};

// Board 0 bound with frmOpen, showing frame memory with the capture stopped, interlaced format,
// access page 0, 8-bit precision; the window. Ends the program when there is no board.
inline uint8_t* bindBenchBoard(const char* program) {
  uintptr_t window = 0;
  uint16_t io = 0;
  if (frmOpen(TESSEL_DEVICE_ID, 0, &window, &io) == 0 || io == 0xFFFF || window == 0 ||
      window == ~uintptr_t{0}) {
    std::fprintf(stderr, "%s: no board (error %d)\n", program, cgeterr());
    std::exit(1);
  }
  outb(0, 0x50);
  outb(1, 0);
  return reinterpret_cast<uint8_t*>(window);
}

}  // namespace tessel::bench
