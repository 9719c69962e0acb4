// Reading the version numbers as scanf's " %d , %d " reads them.
#include "apps/common/version_number.h"

#include <cstdio>

namespace tessel::apps {

std::string versionNumber(std::string_view productVersion) {
  std::string text(productVersion);
  int major = 0;
  int minor = 0;
  if (std::sscanf(text.c_str(), " %d , %d ", &major, &minor) < 2) minor = 0;
  return std::to_string(major) + "." + std::to_string(minor);
}

}  // namespace tessel::apps
