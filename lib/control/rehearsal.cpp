// Trying assignments on a copy of the panel, and saying why the board cannot take one.
#include "lib/control/rehearsal.h"

#include "board/board_facts.h"
#include "lib/control/write_filter_port.h"

namespace tessel::control {
namespace {

using panel::PanelEvent;
using panel::PanelModel;
namespace id = panel::id;

bool enabled(const PanelModel& model, int control) {
  const panel::ControlState* state = model.state(control);
  return state != nullptr && state->enabled;
}

bool isAveraging(int control) {
  return control == id::kAveragingOff || control == id::kAverage || control == id::kIntegrate ||
         control == id::kCountUpDown;
}

bool isWritePage(int control) {
  return control == id::kWritePageOff || control == id::kWritePage0 || control == id::kWritePage1 ||
         control == id::kDualPage0 || control == id::kDualPage1;
}

// Why the panel has `event`'s control disabled, or its value out of the control's range.
std::string whyNot(const PanelModel& model, const PanelEvent& event, int revision) {
  const int control = event.id;
  if (model.state(control) == nullptr)
    return "the panel of a board of revision " + std::to_string(revision) + " has no such control";
  if (isAveraging(control) && !enabled(model, id::kAveragingOff)) return "no averaging unit is fitted";
  if (control == id::kCountUpDown) {
    const panel::ControlState& count = *model.state(control);
    if (!count.enabled) return "the count applies to averaging=average only";
    if (!model.countsKnown())
      return "a capture is running, and whether the averaging unit counts beyond 64 is learnt by a probe "
             "that "
             "would change its mode: stop the capture first";
    return "the averaging unit counts up to " + std::to_string(1 << (count.maximum + 1));
  }
  if (isWritePage(control)) {
    if (!enabled(model, id::kWritePageOff)) return "the board has no write-page function";
    return "page 1 cannot be a write page in 10-bit precision";
  }
  if (control >= id::kPage0 && control <= id::kPage3) {
    if (!model.memoryKnown()) {
      if (!model.unitsProbed())
        return "a capture is running, and whether the memory has this page is learnt by the page probe, "
               "which "
               "would move the capture: stop the capture first";
      return "another program wrote register 1 during each page probe, so whether the memory has this page "
             "is not known: try again";
    }
    const bool tenBit = model.state(id::kTenBit)->checked;
    return std::string("the memory has no such page") + (tenBit ? " in 10-bit precision" : "");
  }
  if (control == id::kAuxImage) return "the auxiliary image needs 10-bit precision";
  return "the panel's control is disabled";
}

}  // namespace

std::optional<std::string> rehearse(const PanelModel& model, const LibraryState& library,
                                    panel::RegisterPort& port, const std::vector<Assignment>& assignments) {
  LibraryState scratch = library;
  WriteFilterPort readOnly(port, [](uint16_t, uint16_t, int) { return false; });
  PanelModel trial(model, scratch, readOnly);
  const int revision = scratch.boardControl.boardRevision;
  const bool newer = revision >= board::kSameBankRevision;
  for (const Assignment& assignment : assignments) {
    if (assignment.boards == Assignment::Boards::BeforeRevision5 && newer)
      return assignment.text + ": a mode of boards before revision 5; this board (revision " +
             std::to_string(revision) + ") has samebank0 and samebank1";
    if (assignment.boards == Assignment::Boards::FromRevision5 && !newer)
      return assignment.text + ": a mode of boards from revision 5; this board (revision " +
             std::to_string(revision) + ") has dual0 and dual1";
    // The integration count is the settings file's, but only a board with the unit integrates.
    if (assignment.integrationCount && !enabled(trial, id::kAveragingOff))
      return assignment.text + ": the board cannot take it: no averaging unit is fitted";
    for (const PanelEvent& event : assignment.events) {
      const panel::ControlState* state = trial.state(event.id);
      const bool inRange =
          event.kind != PanelEvent::Kind::Position ||
          (state != nullptr && event.value >= state->minimum && event.value <= state->maximum);
      if (state == nullptr || !state->enabled || !inRange)
        return assignment.text + ": the board cannot take it: " + whyNot(trial, event, revision);
      trial.handle(event);
    }
  }
  return std::nullopt;
}

}  // namespace tessel::control
