// The status for a program: one JSON object. Every string it holds is ASCII.

#include "lib/control/json_text.h"
#include "lib/control/status_format.h"
#include "lib/control/vocabulary.h"
#include "lib/panel/settings_file.h"

namespace tessel::control {
namespace {

std::string hexString(uint32_t value, int digits) { return quoted(panel::formatHex(value, digits)); }

}  // namespace

std::string statusJson(const BoardStatus& s) {
  std::string registers = "[";
  for (size_t i = 0; i < s.registers.size(); ++i)
    registers += (i ? ", " : "") + std::to_string(s.registers[i]);
  registers += "]";
  std::string set = "[";
  for (size_t i = 0; i < s.assignments.size(); ++i) set += (i ? ", " : "") + quoted(s.assignments[i]);
  set += "]";
  std::string units = "null";
  if (s.units) {
    units = JsonObject(4)
                .add("averaging", boolean(s.units->averaging))
                .add("extended_counts", boolean(s.units->extendedCounts))
                .add("write_page", boolean(s.writePage))
                .add("full_memory", boolean(s.units->fullMemory))
                .close(2);
  }
  const int a = s.averagingIndex;
  JsonObject json(2);
  json.add("board", std::to_string(s.board))
      .add("backend", quoted(s.backend))
      .add("revision", std::to_string(s.revision))
      .add("panel", std::to_string(s.panelTemplate))
      .add("physical_base", s.physicalBase ? hexString(*s.physicalBase & ~uint32_t{0xF}, 8) : "null")
      .add("io_base", hexString(s.ioBase, 4))
      .add("register_image", hexString(s.registerImage, 8))
      .add("registers", registers)
      .add("memory_format", quoted(kFormatWords[s.memoryFormat]))
      .add("precision", s.tenBit ? "10" : "8")
      .add("display_source", quoted(kDisplayWords[s.displaySource]))
      .add("auxiliary_image", boolean(s.auxImage))
      .add("position_correction", boolean(s.positionCorrection))
      .add("access_page", std::to_string(s.accessPage))
      .add("burst", boolean(s.burst))
      .add("camera_connect", boolean(s.cameraConnect))
      .add("capture_running", boolean(s.captureRunning))
      .add("averaging", quoted(a == 0   ? "off"
                               : a == 9 ? "integrate"
                                        : "average"))
      .add("averaging_count", a >= 1 && a <= 8 ? std::to_string(1 << a) : "null")
      .add("lut", "null")
      .add("gamma", panel::formatGamma(s.gamma))
      .add("gamma_from", quoted(s.gammaFromFile ? "tessel.dfn" : "default"))
      .add("write_page", quoted(kWritePageWords[s.writePageMode]))
      .add("write_page_present", boolean(s.writePage))
      .add("units", units)
      .add("set", set);
  return json.close(0) + "\n";
}

}  // namespace tessel::control
