// tesselctl's tests: a simulated board of a private store, tesselctl run on it as a user runs it
// (in the store's directory, so that "tessel.dfn" is the test's own), and the library's panel
// model on the same board in this process, to compare with.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "tests/panel/panel_rig.h"
#include "tests/tools/run_program.h"

namespace tessel::test {

class CtlRig : public PanelRig {
 public:
  using PanelRig::PanelRig;

  ProgramResult ctl(std::vector<std::string> args) {
    return runProgram("tesselctl", {std::move(args), "", {{"LC_ALL", "C.UTF-8"}}, store.dir()});
  }

  // The registers of board `index` as they read back, under the register-image mask.
  uint32_t image(uint32_t index = 0) {
    sim::Board& b = store.machine().board(index);
    return ((b.read(0, 2) & board::kRegisters01ReadMask) |
            ((b.read(2, 1) & board::kAveragingCodeMask) << 16) |
            ((b.read(3, 1) & board::kWritePageModeMask) << 24));
  }
  std::vector<uint16_t> lutTable() {
    std::vector<uint16_t> table;
    for (uint32_t i = 0; i < board::kLutEntries; ++i) table.push_back(lut(i));
    return table;
  }
};

// The register writes `tesselctl --trace` printed, the look-up-table writes only counted as the
// recording port counts them.
struct Trace {
  std::vector<RegisterWrite> writes;
  int lutWrites = 0;
  bool wellFormed = true;
};

inline Trace readTrace(const std::string& errors) {
  Trace trace;
  std::istringstream lines(errors);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string kind;
    unsigned offset = 0;
    std::string value;
    if (!(fields >> kind >> offset >> value) || (kind != "write8" && kind != "write16")) {
      trace.wellFormed = false;
      continue;
    }
    if (offset >= board::kLutAddressRegister) {
      ++trace.lutWrites;
    } else {
      trace.writes.push_back({static_cast<uint16_t>(offset),
                              static_cast<uint32_t>(std::stoul(value, nullptr, 16)),
                              kind == "write8" ? 1 : 2});
    }
  }
  return trace;
}

}  // namespace tessel::test
