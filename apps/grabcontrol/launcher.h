// The launcher's run from the command line to its exit code, with no toolkit in it: options, the
// shared counter, binding with frmOpen, the panel, and release.
#pragma once

#include <cstdint>
#include <string_view>

#include "apps/grabcontrol/instance_counter.h"

namespace tessel::apps::grabcontrol {

// Numbered texts of the launcher.
namespace message {
inline constexpr int kSystemCaption = 4;
inline constexpr int kDriverError = 5;
inline constexpr int kNoBoard = 7;
inline constexpr int kWrongOption = 15;
inline constexpr int kVersionCaption = 25;
}  // namespace message

// What the run does outside itself: the library's binding and panel, and the boxes it shows.
class LauncherSystem {
 public:
  virtual ~LauncherSystem() = default;
  virtual intptr_t frmOpen(int32_t boardIndex, uintptr_t* memoryBase, uint16_t* ioBase) = 0;
  virtual void frmClose(uintptr_t memoryBase) = 0;
  virtual void runPanel(int32_t boardIndex) = 0;
  // A box with the error icon; caption 0 is the FileDescription.
  virtual void showMessage(int captionId, int textId) = 0;
  virtual void showUsage() = 0;
  virtual void showVersion() = 0;
};

// Exit codes: 0 after the panel ran, 1 after usage, version or an option error, -1 when the
// board could not be bound.
inline constexpr int kPanelRan = 0;
inline constexpr int kEndedByOption = 1;
inline constexpr int kNotBound = -1;

// The whole run. A copy that ends before binding, or fails to bind, leaves the counter as it
// found it, however many "/i" options it read; while its panel runs, a copy started with "/i"
// leaves the counter as it was and a copy without takes the next number.
int runLauncher(std::string_view commandLine, InstanceCounter& counter, LauncherSystem& system);

}  // namespace tessel::apps::grabcontrol
