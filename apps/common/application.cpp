// Toolkit start-up.
#include "apps/common/application.h"

#include <cstdio>

#include "platform/display_probe.h"
#include "platform/qt/toolkit_messages.h"
#include "platform/standard_descriptors.h"

namespace tessel::apps {

std::unique_ptr<QApplication> startApplication(const char* programName) {
  // Descriptors 0-2 must be open before anything else opens a file, so that no file of the
  // program becomes its standard output by accident.
  platform::openStandardDescriptors();
  const platform::DisplayProbe probe;
  if (probe.problem()) {
    std::fprintf(stderr, "%s: %s\n", programName, probe.problem()->c_str());
    return nullptr;
  }
  // The toolkit keeps references to its argument count and vector for its whole life.
  static int argc = 1;
  static char name[64];
  static char* argv[] = {name, nullptr};
  std::snprintf(name, sizeof name, "%s", programName);
  dialogs::dropToolkitWarnings();
  return std::make_unique<QApplication>(argc, argv);
}

}  // namespace tessel::apps
