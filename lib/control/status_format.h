// A board status as text for a person and as JSON for a program.
#pragma once

#include <string>

#include "lib/control/board_status.h"

namespace tessel::control {

std::string statusText(const BoardStatus& status);
// One JSON object (UTF-8), the same items under fixed keys; "set" holds the assignments.
std::string statusJson(const BoardStatus& status);

}  // namespace tessel::control
