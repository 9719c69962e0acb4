// The status for a person: one item a line.

#include "lib/control/status_format.h"
#include "lib/control/vocabulary.h"
#include "lib/panel/settings_file.h"

namespace tessel::control {
namespace {

std::string yesNo(bool yes) { return yes ? "yes" : "no"; }

std::string averaging(const BoardStatus& s) {
  if (s.averagingIndex == 0) return "off";
  if (s.averagingIndex == 9) return "integrate";
  return "average, count " + std::to_string(1 << s.averagingIndex);
}

std::string units(const BoardStatus& s) {
  std::string write = "write page " + yesNo(s.writePage);
  if (!s.units) return "not probed while a capture runs; " + write;
  return "averaging " + yesNo(s.units->averaging) + ", extended counts " + yesNo(s.units->extendedCounts) +
         ", " + write + ", full memory " + yesNo(s.units->fullMemory);
}

}  // namespace

std::string statusText(const BoardStatus& s) {
  std::string raw;
  for (uint8_t r : s.registers) {
    if (!raw.empty()) raw += ' ';
    raw += panel::formatHex(r, 2);
  }
  const std::string lines[][2] = {
      {"board", std::to_string(s.board)},
      {"backend", s.backend == "pci" ? "pci (a real board, through sysfs)" : "sim (the simulated board)"},
      {"revision", std::to_string(s.revision) + " (panel " + std::to_string(s.panelTemplate) + ")"},
      {"physical base", s.physicalBase ? panel::formatHex(*s.physicalBase & ~uint32_t{0xF}, 8) : "--------"},
      {"I/O base", panel::formatHex(s.ioBase, 4)},
      {"register image", panel::formatHex(s.registerImage, 8)},
      {"registers 0-3", raw + " (as read)"},
      {"memory format", std::string(kFormatWords[s.memoryFormat])},
      {"precision", s.tenBit ? "10-bit" : "8-bit"},
      {"display source", std::string(kDisplayWords[s.displaySource])},
      {"auxiliary image", std::string(onOff(s.auxImage))},
      {"position correction", std::string(onOff(s.positionCorrection))},
      {"access page", std::to_string(s.accessPage)},
      {"burst", std::string(onOff(s.burst))},
      {"camera connect", std::string(onOff(s.cameraConnect))},
      {"capture running", yesNo(s.captureRunning)},
      {"averaging", averaging(s)},
      {"look-up table", "not readable (write-only registers)"},
      {"gamma", panel::formatGamma(s.gamma) + (s.gammaFromFile ? " (tessel.dfn)" : " (default)")},
      {"write page", std::string(kWritePageWords[s.writePageMode])},
      {"units", units(s)},
  };
  std::string text;
  for (const auto& [label, value] : lines) {
    text += label;
    text.append(label.size() < 21 ? 21 - label.size() : 1, ' ');
    text += value + "\n";
  }
  return text;
}

}  // namespace tessel::control
