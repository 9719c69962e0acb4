// The version the version dialogs show: major and minor of the ProductVersion text.
#pragma once

#include <string>
#include <string_view>

namespace tessel::apps {

// "3, 0, 3, 0" gives "3.0": the text read as " %d , %d "; a minor number that cannot be read is
// 0, and so is a major number (a text that does not begin with a number shows "0.0").
std::string versionNumber(std::string_view productVersion);

}  // namespace tessel::apps
