// Unattended runs.
#include "platform/qt/unattended.h"

#include <cstdlib>
#include <cstring>

namespace tessel::dialogs {

bool autoDismiss() {
  const char* value = std::getenv("TESSEL_AUTO_DISMISS");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

}  // namespace tessel::dialogs
