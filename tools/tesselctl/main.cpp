// tesselctl: the board's control panel on the command line. Each command binds the board as the
// control panel's launcher does, opens the library's panel model on it and sends the model the
// events of the panel's controls; the model decides every register write.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "board/board_facts.h"
#include "lib/control/controls.h"
#include "lib/control/status_format.h"
#include "lib/control/write_filter_port.h"
#include "lib/panel/panel_model.h"
#include "lib/panel/panel_session.h"
#include "lib/panel/settings_file.h"
#include "lib/tessel.h"
#include "tools/common/descriptor_io.h"
#include "tools/common/driver_link.h"
#include "tools/common/tool_identity.h"
#include "tools/tesselctl/command_line.h"
#include "tools/tesselctl/output.h"

using namespace tessel;
using namespace tessel::tools::ctl;
using namespace tessel::control;
using Action = CommandLine::Action;

namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;  // the board cannot be bound, or did not do what was asked
constexpr int kUsage = 2;   // a usage error: nothing was written

constexpr tessel::tools::VersionData kVersion = {"Tessel board control", "tesselctl"};

const char* const kHelp =
    "Usage: tesselctl [--board N] [--trace] COMMAND\n"
    "The Tessel board's control panel on the command line.\n"
    "\n"
    "Commands:\n"
    "  list [--json]              every board: index, revision, units, memory, I/O base, state\n"
    "  status [--json]            the board's state, decoded from its registers\n"
    "  get NAME                   one control's value, as set takes it\n"
    "  set NAME=VALUE ...         change the panel's controls, in the order given\n"
    "  capture                    one shot; waits for its end (bounded)\n"
    "  capture --continuous on|off\n"
    "                             start or stop continuous capture\n"
    "  lut off|invert|gamma [G]   load the input look-up table (revision 5 and later)\n"
    "  settings save|load [FILE]  the panel's settings file (default tessel.dfn here)\n"
    "\n"
    "Options:\n"
    "  --board N                  the board (default 0)\n"
    "  --trace                    print every register write on standard error\n"
    "  --help, --version\n"
    "\n"
    "Names and values of set:\n"
    "%s"
    "\n"
    "set, capture and lut change only what they name: they open the panel on the board's own\n"
    "registers, not on the settings file, and the panel's probes (registers 1 and 2) are put back.\n"
    "Every assignment is checked before any is applied; one the board cannot take (a page the\n"
    "memory lacks, a write-page mode of the other revision, averaging without the unit) is refused\n"
    "and nothing of the command is applied. settings load opens the panel as it opens: the file's\n"
    "registers are restored. settings save writes the board's registers, and keeps the gamma and\n"
    "the integration count of the file it replaces.\n"
    "\n"
    "The look-up table's registers are write-only: status shows the table as not readable, and the\n"
    "gamma that lut gamma without G uses, the one of tessel.dfn here (2.20 without the file).\n"
    "gamma=G alone reaches the board only when the same command loads the gamma table.\n"
    "No command moves a running capture to another page: while one runs, the probes are left out\n"
    "and nothing is written but the command's own change; a page or count that only the probes\n"
    "could allow is refused until the capture is stopped. settings load ends the capture first.\n"
    "status --json writes UTF-8; its \"set\" list gives the state back to set, as far as the\n"
    "panel can set it (not a display source of none, nor, from revision 5, the auxiliary image or\n"
    "position correction).\n"
    "\n"
    "Exit status: 0 done, 1 the board cannot be bound or did not do what was asked, 2 usage error.\n";

int usageError(const std::string& why) {
  printError(why);
  return kUsage;
}

// The board bound through the library, as the panel's launcher binds it; released at the end.
class Binding {
 public:
  explicit Binding(int32_t board) : board_(board) {
    handle_ = frmOpen(board::kDeviceId, board, &memoryBase_, &ioBase_);
  }
  ~Binding() {
    if (handle_ != 0) frmClose(memoryBase_);
  }
  // Prints why when the board is not bound.
  bool bound() const {
    if (handle_ == 0) {
      std::string why = std::string("the board driver cannot be opened (") + board::kDriverFileName + ")";
      if (const std::string reason = tools::driverOpenFailure(); !reason.empty()) why += ": " + reason;
      printError(why);
      return false;
    }
    if (ioBase_ == 0xFFFF) {
      printError(missingBoardReason());
      return false;
    }
    return true;
  }

 private:
  // The library reads a refused request as it reads a missing board: the driver is asked again,
  // so that a refusal (a removed board, a driver that refuses requests) is not told as no board.
  std::string missingBoardReason() const {
    const std::string board = "board " + std::to_string(board_);
    tools::DriverLink link;
    if (!link.open())
      return "the board driver cannot be opened any more (" + std::string(board::kDriverFileName) + ")";
    switch (link.readIoBase(static_cast<uint32_t>(board_))) {
      case tools::DriverAnswer::NoBoard:
        return "there is no " + board;
      case tools::DriverAnswer::Refused:
        return "the driver refused the request for the I/O base of " + board +
               " (a board removed, or a driver that refuses requests)";
      case tools::DriverAnswer::Value:
        break;
    }
    return "the driver refused a request that binds " + board + " (it answers again now: try again)";
  }

  int32_t board_;
  intptr_t handle_ = 0;
  uintptr_t memoryBase_ = 0;
  uint16_t ioBase_ = 0;
};

int setControls(const std::vector<Assignment>& assignments, LibraryState& library, panel::RegisterPort& port,
                panel::PanelModel& model) {
  const SetOutcome outcome = applyAssignments(model, library, port, assignments);
  if (outcome.kind == SetOutcome::Kind::Refused) return usageError(outcome.why);
  if (outcome.kind == SetOutcome::Kind::Failed) {
    printError(outcome.why);
    return kFailed;
  }
  return kDone;
}

// Every board the driver serves, each bound for the moment it is read.
int listBoards(bool json) {
  std::vector<ListedBoard> boards;
  if (const int status = listSystemBoards(boards); status != TESSEL_OK) {
    printError(status == TESSEL_E_NO_DRIVER
                   ? std::string("the board driver cannot be opened (") + board::kDriverFileName + ")"
                   : std::string("the driver refused a request that tells whether a board is there"));
    return kFailed;
  }
  printOut(json ? boardsJson(boards) : boardsText(boards));
  for (const ListedBoard& listed : boards)
    if (listed.refusedAccesses != 0) return kFailed;
  return kDone;
}

// A driver that refused register accesses leaves the board's state unknown: what was shown or
// done may rest on all-ones reads or lost writes.
bool refused(const panel::PanelSession& session) {
  const uint32_t count = session.refusedAccesses();
  if (count == 0) return false;
  printError("the driver refused " + std::to_string(count) +
             " register accesses: what the board holds is not known");
  return true;
}

int runCommand(const CommandLine& line, const std::vector<Assignment>& assignments, LibraryState& library,
               panel::RegisterPort& port, panel::PanelModel& model);

int run(const CommandLine& line) {
  if (line.action == Action::List) return listBoards(line.json);
  // Names and values are checked before the board is bound.
  std::string why;
  const auto assignments = readAssignments(line.assignments, why);
  if (!assignments) return usageError(why);
  if (line.action == Action::Get && !isControlName(line.name))
    return usageError("unknown name '" + line.name + "' (tesselctl --help lists them)");
  Binding binding(line.board);
  if (!binding.bound()) return kFailed;
  panel::PanelSession session(line.board);
  LibraryState& library = session.library();
  // --trace: one line a write, "write8 OFFSET 0xVALUE" or "write16 ...".
  WriteFilterPort trace(session.port(), [](uint16_t offset, uint16_t value, int width) {
    char text[32];
    const int length = std::snprintf(
        text, sizeof text, width == 1 ? "write8 %u 0x%02X\n" : "write16 %u 0x%04X\n", offset, value);
    tools::writeAll(tools::kStandardError, std::string_view(text, static_cast<size_t>(length)));
    return true;
  });
  panel::RegisterPort& port = line.trace ? static_cast<panel::RegisterPort&>(trace) : session.port();

  if (line.action == Action::Status || line.action == Action::Get) {
    const BoardStatus status = readBoardStatus(library, port, session.identity());
    if (refused(session)) return kFailed;
    if (line.action == Action::Status) {
      printOut(line.json ? statusJson(status) : statusText(status));
      return kDone;
    }
    const auto value = controlValue(status, line.name, why);
    if (!value) {
      printError(why);
      return kFailed;
    }
    printOut(*value + "\n");
    return kDone;
  }
  panel::PanelModel model(library, port, session.identity());
  const int result = runCommand(line, *assignments, library, port, model);
  return refused(session) ? kFailed : result;
}

// Whether the settings file reads as the panel reads it, tried on a copy of the state before the
// panel restores the file's registers: only a regular file, and a pipe cannot hold the command.
bool settingsFileReadable(const LibraryState& library, const char* path) {
  BoardControlState trial = library.boardControl;
  panel::readSettings(trial, *library.env.files, path);
  return trial.settingsFromFile;
}

int runCommand(const CommandLine& line, const std::vector<Assignment>& assignments, LibraryState& library,
               panel::RegisterPort& port, panel::PanelModel& model) {
  switch (line.action) {
    case Action::Set:
      return setControls(assignments, library, port, model);
    case Action::Capture:
      model.openOnBoard();
      if (!captureOnce(model, library, port)) {
        printError("the board did not end the capture within its frames and some to spare");
        return kFailed;
      }
      return kDone;
    case Action::Continuous:
      model.openOnBoard();
      model.handle(panel::PanelEvent::check(panel::id::kContinuous, line.continuousOn));
      return kDone;
    case Action::SettingsSave:
      model.openOnBoard(line.file.c_str());
      if (panel::writeSettings(library.boardControl, *library.env.files, line.file.c_str()) != 0) {
        printError("the settings cannot be written to " + line.file);
        return kFailed;
      }
      return kDone;
    case Action::SettingsLoad:
      if (!settingsFileReadable(library, line.file.c_str())) {
        printError("the settings file " + line.file + " cannot be read");
        return kFailed;
      }
      model.open(line.file.c_str());
      return kDone;
    default:
      return kDone;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::string why;
  const auto line = readCommandLine(arguments, why);
  if (!line) return usageError(why);
  if (line->action == Action::Help) {
    std::string help(kHelp);
    help.replace(help.find("%s"), 2, kAssignmentHelp);
    printOut(help);
    return kDone;
  }
  if (line->action == Action::Version) {
    printOut("tesselctl (Tessel) " + tools::readToolIdentity(kVersion).productVersion + "\n");
    return kDone;
  }
  return run(*line);
}
