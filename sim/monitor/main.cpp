// tesselsim-monitor (run as "tesselsim monitor"): a window showing what the simulated board sends
// to its video output: the live input, frame memory through the library's live view, or both.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "board/board_facts.h"
#include "lib/tessel.h"
#include "platform/display_probe.h"
#include "platform/qt/toolkit_messages.h"
#include "sim/machine.h"
#include "sim/monitor/monitor_window.h"

using namespace tessel;

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "tesselsim monitor: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t boardIndex = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    char* end = nullptr;
    if (arg == "--board" && i + 1 < argc) {
      const long value = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || value < 0 || value >= static_cast<long>(sim::kMaxBoards))
        return fail(std::string("bad value for --board: ") + argv[i]);
      boardIndex = static_cast<uint32_t>(value);
    } else if (arg == "--help" || arg == "-h") {
      std::puts(
          "usage: tesselsim monitor [--board N]\n\nA window showing the board's video output: live input, "
          "frame memory, both, or nothing, as register 0 selects.");
      return 0;
    } else {
      return fail("unknown option: " + arg);
    }
  }

  std::string error;
  auto machine = sim::Machine::open(sim::storeDirectory(), error);
  if (!machine) return fail(error);
  if (boardIndex >= machine->boardCount()) return fail("there is no board " + std::to_string(boardIndex));
  // The live view draws through Xlib whatever the toolkit uses; the toolkit draws the rest of the
  // window on the same display, so its pixels must be ones the toolkit can paint (not 8-bit
  // PseudoColor). The probe's connection is kept until the live view and the toolkit have their
  // own: a server whose last client leaves resets itself.
  std::optional<platform::DisplayProbe> probe(std::in_place, platform::DisplayProbe::Use::X11);
  if (probe->problem()) return fail(*probe->problem());

  uintptr_t base = 0;
  uint16_t io = 0;
  const intptr_t handle = frmOpen(board::kDeviceId, static_cast<int32_t>(boardIndex), &base, &io);
  if (handle == 0) return fail("the driver is not loaded (tesselsim plug)");
  if (io == 0xFFFF) return fail("board " + std::to_string(boardIndex) + " cannot be mapped");
  if (const int32_t level = TS_DDrawCreate(); level < 0)
    return fail("the live view cannot reach the display (TS_DDrawCreate returned " + std::to_string(level) +
                ")");

  dialogs::dropToolkitWarnings();
  QApplication app(argc, argv);
  probe.reset();
  monitor::MonitorWindow window(*machine, boardIndex);
  window.show();
  const int status = app.exec();
  TS_DDrawRelease();
  frmClose(base);
  return status;
}
