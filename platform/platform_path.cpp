// The platform path follows the environment, so both paths can be chosen on one machine.
#include "platform/platform_path.h"

#include <cstdlib>
#include <cstring>

namespace tessel::platform {

bool platformIsNt() {
  const char* value = std::getenv("TESSEL_PLATFORM");
  return value == nullptr || std::strcmp(value, "9x") != 0;
}

}  // namespace tessel::platform
