// The board's controls as every surface reaches them (tesselctl, the C exports, the Python package
// and the GStreamer element): assignments read, tried and applied as `tesselctl set` applies them,
// one control's value as `set` takes it, and the boards the system serves, so that all of them
// give the same results.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/control/assignment.h"
#include "lib/control/board_status.h"
#include "lib/core/library_state.h"
#include "lib/panel/panel_model.h"
#include "lib/panel/register_port.h"

namespace tessel::control {

// The blank-separated words of `text` ("format=frame averaging=average count=16").
std::vector<std::string> splitWords(std::string_view text);

// Every assignment read, or none with the reason for the first that cannot be read.
std::optional<std::vector<Assignment>> readAssignments(const std::vector<std::string>& texts,
                                                       std::string& why);

struct SetOutcome {
  enum class Kind { Done, Refused, Failed };
  Kind kind = Kind::Done;
  std::string why;  // for Refused (the board cannot take one) and Failed (the settings file)
};

// Opens `model` on the board, tries every assignment (rehearsal.h) and, when the board takes them
// all, applies them in order: the integration count goes to the settings file first (a file that
// cannot be written fails the whole before any register is written), then the panel's events.
SetOutcome applyAssignments(panel::PanelModel& model, LibraryState& library, panel::RegisterPort& port,
                            const std::vector<Assignment>& assignments);

// One shot, as the panel's button takes it, on `model` opened on the board. The one shot ends an
// integrating mode (register 2 written off after it); since the registers are all that a later
// command (or the capture calls) finds of the mode, it is latched again, as the panel keeps it in
// its settings. False when the board did not end the capture within its bound.
bool captureOnce(panel::PanelModel& model, LibraryState& library, panel::RegisterPort& port);

// The names `get` knows: every name `set` takes.
inline constexpr std::array<std::string_view, 15> kControlNames = {
    "format", "precision", "display", "aux-image",  "position-correction",
    "page",   "burst",     "camera",  "continuous", "averaging",
    "count",  "lut",       "gamma",   "write-page", "integration-count"};

inline bool isControlName(std::string_view name) {
  for (std::string_view known : kControlNames)
    if (known == name) return true;
  return false;
}

// The value of control `name` as `set` takes it ("frame", "10", "on"), or none with why: an unknown
// name, or the look-up table, whose registers cannot be read. The count is the one averaging=average
// uses; the page is the one the panel's buttons show; continuous is on while a capture runs (the
// board does not show whether it is a continuous one).
std::optional<std::string> controlValue(const BoardStatus& status, std::string_view name, std::string& why);

// A board the system serves, for `tesselctl list`: its status, or why it cannot be read.
struct ListedBoard {
  BoardStatus status;
  uint32_t refusedAccesses = 0;  // the driver refused register accesses: the status is not known
};

// The boards 0, 1, ... up to the first index without a board, each bound on a library state of its
// own through `environment`. TESSEL_OK; TESSEL_E_NO_DRIVER when the driver cannot be opened;
// TESSEL_E_REMOVED when the driver refused the request that tells whether a board is there (a
// refusal is not told as the end of the list; only the NT path can tell it).
int listBoards(const Environment& environment, bool platformIsNt, std::vector<ListedBoard>& boards);
// The same through the process's driver, ports and files.
int listSystemBoards(std::vector<ListedBoard>& boards);

// `tesselctl list --json`: an array of one object a board (index, backend, revision, panel, memory
// in bytes, units, I/O base, physical base, state); and the same for a person, a line a board.
std::string boardsJson(const std::vector<ListedBoard>& boards);
std::string boardsText(const std::vector<ListedBoard>& boards);

}  // namespace tessel::control
