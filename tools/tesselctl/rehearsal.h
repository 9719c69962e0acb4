// Whether the board can take a list of assignments, decided before any of them is applied: they
// are tried in order on a copy of the opened panel model whose register writes go nowhere, so that
// an earlier assignment changes what a later one may do (precision=8 page=2), as on the panel.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lib/core/library_state.h"
#include "lib/panel/panel_model.h"
#include "lib/panel/register_port.h"
#include "tools/tesselctl/assignment.h"

namespace tessel::tools::ctl {

// Register reads go to the board, writes nowhere.
class ReadOnlyPort final : public panel::RegisterPort {
 public:
  explicit ReadOnlyPort(panel::RegisterPort& board) : board_(board) {}
  uint8_t read8(uint16_t offset) override { return board_.read8(offset); }
  void write8(uint16_t, uint8_t) override {}
  uint16_t read16(uint16_t offset) override { return board_.read16(offset); }
  void write16(uint16_t, uint16_t) override {}

 private:
  panel::RegisterPort& board_;
};

// The first assignment the board cannot take, with the reason ("page=2: ..."); none when the
// board takes them all. `model` is opened on `library` and `port`; neither is changed.
std::optional<std::string> rehearse(const panel::PanelModel& model, const LibraryState& library,
                                    panel::RegisterPort& port, const std::vector<Assignment>& assignments);

}  // namespace tessel::tools::ctl
