// The one LibraryState of the process.
#include "lib/core/library_state.h"

#include "platform/platform_path.h"

namespace tessel {

LibraryState& libraryState() {
  static LibraryState state(
      Environment{&platform::systemDrivers(), &platform::systemPorts(), &platform::systemFiles()},
      platform::platformIsNt());
  return state;
}

}  // namespace tessel
