// A board status as text for a person and as JSON for a program.
#pragma once

#include <string>

#include "tools/tesselctl/board_status.h"

namespace tessel::tools::ctl {

std::string statusText(const BoardStatus& status);
// One JSON object (UTF-8), the same items under fixed keys; "set" holds the assignments.
std::string statusJson(const BoardStatus& status);

}  // namespace tessel::tools::ctl
