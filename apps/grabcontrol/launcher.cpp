// The launcher's steps.
#include "apps/grabcontrol/launcher.h"

#include "apps/grabcontrol/command_line.h"

namespace tessel::apps::grabcontrol {

int runLauncher(std::string_view commandLine, InstanceCounter& counter, LauncherSystem& system) {
  int32_t board = counter.value();
  // Each "/i" lowers the counter while the options are read; every way out gives it back.
  int32_t lowered = 0;
  auto endByOption = [&] {
    counter.add(lowered);
    return kEndedByOption;
  };
  for (const Option& option : scanCommandLine(commandLine)) {
    switch (option.kind) {
      case OptionKind::Usage:
        system.showUsage();
        return endByOption();
      case OptionKind::Version:
        system.showVersion();
        return endByOption();
      case OptionKind::Wrong:
        system.showMessage(0, message::kWrongOption);
        return endByOption();
      case OptionKind::BoardIndex:
        if (option.number) board = *option.number;
        // A board below the counter is one a running copy may hold.
        if (board < counter.value()) {
          system.showMessage(0, message::kWrongOption);
          return endByOption();
        }
        counter.add(-1);
        ++lowered;
        break;
    }
  }
  uintptr_t memoryBase = 0;
  uint16_t ioBase = 0;
  intptr_t handle = system.frmOpen(board, &memoryBase, &ioBase);
  if (handle == 0 || ioBase == 0xFFFF) {
    system.showMessage(message::kSystemCaption, handle == 0 ? message::kDriverError : message::kNoBoard);
    if (handle != 0 && memoryBase != 0) system.frmClose(memoryBase);
    counter.add(lowered);
    return kNotBound;
  }
  // A copy with "/i" gives back what it took; one without takes its number.
  counter.add(lowered > 0 ? lowered : 1);
  system.runPanel(board);
  system.frmClose(memoryBase);
  counter.lowerIfTop(board);
  return kPanelRan;
}

}  // namespace tessel::apps::grabcontrol
