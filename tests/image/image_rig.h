// Test rig of the image files: a library state bound to a private simulated board, its files
// going through the fault-injecting file system, and helpers for frames and files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lib/core/frame_layout.h"
#include "platform/ports.h"
#include "tests/support/faulty_files.h"
#include "tests/support/scripted_ports.h"
#include "tests/support/sim_fixture.h"

namespace tessel::test {

class ImageRig {
 public:
  explicit ImageRig(bool platformIsNt = true);

  LibraryState& state() { return library_.state(); }
  SimStore& store() { return store_; }
  FaultyFiles& files() { return files_; }
  // The board's 2 MB window, as the test sees it.
  uint8_t* window() { return store_.frame(); }
  std::string path(const std::string& name) const { return store_.dir() + "/" + name; }

  // Register 0 holds the format alone; register 1 the access page and precision.
  void setFormat(MemoryFormat format) { store_.setReg(0, static_cast<uint8_t>(format)); }
  void setRegister1(uint8_t value) { store_.setReg(1, value); }
  // Binds the memory base where the programs put it: window + access page x page size.
  void placeAtAccessPage(uint8_t page);

  // Fills the whole window with a pattern that differs for every seed.
  void fillWindow(uint32_t seed);

 private:
  SimStore store_;
  SimLibrary library_;
  FaultyFiles files_;
};

// Byte of the pattern fillWindow and the test files use.
uint8_t patternByte(uint32_t seed, uint32_t index);

std::vector<uint8_t> readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// A 2 MB window between two inaccessible pages, so that any access outside it faults.
class GuardedWindow {
 public:
  GuardedWindow();
  ~GuardedWindow();
  uint8_t* data() { return data_; }

 private:
  uint8_t* mapping_ = nullptr;
  size_t mappingSize_ = 0;
  uint8_t* data_ = nullptr;
};

}  // namespace tessel::test
