// One NAME=VALUE of `tesselctl set`: the panel events it stands for, or the settings file's
// integration count. Reading an assignment needs
// no board; whether the board can take it is the rehearsal's question (rehearsal.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/panel/panel_model.h"

namespace tessel::control {

struct Assignment {
  // Which boards have the value: the write-page modes differ between the two generations.
  enum class Boards { All, BeforeRevision5, FromRevision5 };

  std::string text;  // as given, for messages
  std::vector<panel::PanelEvent> events;
  Boards boards = Boards::All;
  // integration-count: the panel has no control for it; it lives in the settings file.
  std::optional<int32_t> integrationCount;
};

// The assignment, or none with the reason in `why` (an unknown name or value).
std::optional<Assignment> readAssignment(std::string_view text, std::string& why);

// The names and values, as --help lists them.
extern const char* const kAssignmentHelp;

}  // namespace tessel::control
