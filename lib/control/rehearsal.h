// Whether the board can take a list of assignments, decided before any of them is applied: they
// are tried in order on a copy of the opened panel model whose register writes go nowhere, so that
// an earlier assignment changes what a later one may do (precision=8 page=2), as on the panel.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lib/control/assignment.h"
#include "lib/core/library_state.h"
#include "lib/panel/panel_model.h"
#include "lib/panel/register_port.h"

namespace tessel::control {

// The first assignment the board cannot take, with the reason ("page=2: ..."); none when the
// board takes them all. `model` is opened on `library` and `port`; neither is changed.
std::optional<std::string> rehearse(const panel::PanelModel& model, const LibraryState& library,
                                    panel::RegisterPort& port, const std::vector<Assignment>& assignments);

}  // namespace tessel::control
