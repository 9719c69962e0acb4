// The control panel without a toolkit: it takes the events of the panel's controls, writes the
// board's registers through a RegisterPort, keeps the board-control state, and holds the state
// (enabled, checked, pressed, text, up-down position and range) of every control of the template
// in use. A view shows that state and sends the events; it keeps no logic of its own.
//
// Driving it from a view:
//
//   LibraryState& library = libraryState();
//   preparePanel(library, boardIndex);          // board index, revision (picks the template)
//   LibraryRegisterPort port(library);
//   PanelModel model(library, port, panelIdentity(library, boardIndex));
//   const DialogTemplate& layout = model.dialogTemplate();   // build the controls from this
//   model.open();                                 // the opening steps: settings, probes, restore
//   ... show model.title() and every control's model.state(id) ...
//   on a click:            model.handle(PanelEvent::click(id));
//   on a check box change: model.handle(PanelEvent::check(id, checked));
//   on an up-down change:  model.handle(PanelEvent::position(id, value));
//   on the close box:      model.handle(PanelEvent::close());
//   on Escape:             model.handle(PanelEvent::escape());
//   after each handle():   for (int id : model.takeChanged()) update that control;
//   when model.finished(): end the dialog; cpanel returns model.result().
//
// The model decides everything a person's action does: a click on a check box toggles it, a click
// on a radio button checks it and unchecks the others of its group (at most one radio of a group
// is ever checked; none may be), events on disabled controls or controls the template lacks are
// ignored. A view whose toolkit toggles buttons itself should report the result with check() and
// then take every changed control's state back from the model, which may differ. A one-shot
// capture runs inside handle(); the observer (setObserver) hears each change as it happens, so a
// view can repaint the pressed one-shot button while the capture runs.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/core/library_state.h"
#include "lib/panel/panel_template.h"
#include "lib/panel/register_port.h"
#include "lib/panel/settings_file.h"

namespace tessel::panel {

// What the panel shows about the board besides its registers.
struct PanelIdentity {
  int32_t boardIndex = 0;
  std::optional<uint32_t> physicalBase;  // none when it cannot be read
  uint16_t ioBase = 0;
};

struct PanelEvent {
  enum class Kind { Click, Check, Position, Close, Escape };
  Kind kind = Kind::Click;
  int id = 0;
  bool checked = false;  // Check: the new state
  int value = 0;         // Position: the up-down's new position

  static PanelEvent click(int controlId) { return {Kind::Click, controlId, false, 0}; }
  static PanelEvent check(int controlId, bool on) { return {Kind::Check, controlId, on, 0}; }
  static PanelEvent position(int controlId, int value) { return {Kind::Position, controlId, false, value}; }
  static PanelEvent close() { return {Kind::Close, id::kClose, false, 0}; }
  static PanelEvent escape() { return {Kind::Escape, id::kCancel, false, 0}; }
};

struct ControlState {
  bool enabled = true;
  bool checked = false;
  bool pressed = false;  // a push button shown held down (the one shot while it captures)
  std::string text;      // caption, or the value a value field shows
  int position = 0;      // up-downs: position and range
  int minimum = 0;
  int maximum = 100;
};

class PanelModel {
 public:
  // The state of every control starts as the template gives it. `library` gives the
  // board-control state, the file system for the settings file and the last error.
  PanelModel(LibraryState& library, RegisterPort& port, PanelIdentity identity);
  // A model in the state of `other` (controls, title) on another library state and port: a
  // rehearsal of events that reaches the board only through `port`.
  PanelModel(const PanelModel& other, LibraryState& library, RegisterPort& port);

  // The template for the board revision in the board-control state.
  const DialogTemplate& dialogTemplate() const { return *template_; }

  // The opening steps: title, settings file, controls from the register image, the probes, the
  // writes that restore the registers, the address lines. The restoring write of register 0 ends
  // a running capture; a capture that runs is ended before the probes instead, so that the page
  // probe cannot send it to page 3 first.
  void open(const char* settingsPath = kSettingsFileName);
  // The opening for a program that changes only what it is asked to: the register image is the
  // board's own, read now (the settings file still gives the gamma and the integration count),
  // and of the restoring writes only those are made that put back what the probes changed
  // (registers 2 and 1). Register 0 is not written, so a running capture goes on. While a capture
  // runs nothing is written at all: the probes are left out and the units taken from what the
  // registers show (see unitsProbed).
  void openOnBoard(const char* settingsPath = kSettingsFileName);
  // One event of a control, the close box or Escape. Ignored once the panel has finished.
  void handle(const PanelEvent& event);

  bool finished() const { return finished_; }
  int result() const { return result_; }
  const std::string& title() const { return title_; }
  // False when the last one-shot capture did not end within its bound (see singleCapture).
  bool captureEnded() const { return captureEnded_; }
  // False when the opening left the probes out because a capture was running.
  bool unitsProbed() const { return unitsProbed_; }
  // Whether the opening learnt if the memory is full, and if the averaging unit counts up to 256.
  // Where it did not, the panel offers what every board has: pages 0 and 1 (page 0 alone in
  // 10-bit precision), counts up to 64.
  bool memoryKnown() const { return memoryKnown_; }
  bool countsKnown() const { return countsKnown_; }
  // Null for ids the template lacks.
  const ControlState* state(int controlId) const;
  // The ids whose state changed since the last call (each once, in the order of their first
  // change); the title is not among them.
  std::vector<int> takeChanged();
  // Called with a control's id each time its state changes.
  void setObserver(std::function<void(int controlId)> observer) { observer_ = std::move(observer); }

 private:
  ControlState* find(int controlId);
  void touch(int controlId);
  void setEnabled(int controlId, bool enabled);
  void setChecked(int controlId, bool checked);
  void setPressed(int controlId, bool pressed);
  void setText(int controlId, std::string text);
  void setUpDown(int controlId, int minimum, int maximum, int position);
  bool isChecked(int controlId) const;
  bool usable(int controlId) const;

  // What the opening writes: the saved image after the probes, what the probes changed, or
  // nothing (a capture runs: no probes either).
  enum class Restore { SavedImage, ProbedRegisters, Nothing };
  void openSteps(Restore restore);
  void applyUserChoice(const PanelEvent& event);
  bool command(int controlId);  // false when the id has no command
  void upDown(int controlId);
  void pageButtons(uint8_t register1);
  void writePageButtons(uint32_t mode, bool tenBit);
  void showAveragingCount(int countIndex);
  void showGamma();
  void refresh();
  bool newerBoard() const;

  LibraryState& library_;
  BoardControlState& board_;
  RegisterPort& port_;
  PanelIdentity identity_;
  const DialogTemplate* template_;
  // Controls by id, sorted and fixed once the model is made (pointers to them stay valid): a
  // panel has a few dozen, and a sorted list calls no tree code of the C++ runtime, whose pages
  // tesselctl would fault in at start-up.
  std::vector<std::pair<int, ControlState>> controls_;
  std::vector<int> changed_;
  std::function<void(int)> observer_;
  std::string title_;
  bool finished_ = false;
  int result_ = 0;
  bool captureEnded_ = true;
  bool unitsProbed_ = true;
  bool memoryKnown_ = true;
  bool countsKnown_ = true;
};

}  // namespace tessel::panel
