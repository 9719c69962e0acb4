// Set, get and list over the panel model and the board status.
#include "lib/control/controls.h"

#include <algorithm>

#include "board/board_facts.h"
#include "lib/control/json_text.h"
#include "lib/control/rehearsal.h"
#include "lib/control/vocabulary.h"
#include "lib/core/binding.h"
#include "lib/core/library_state.h"
#include "lib/panel/board_control.h"
#include "lib/panel/panel_board.h"
#include "lib/panel/settings_file.h"
#include "lib/tessel.h"

namespace tessel::control {
namespace {

// Boards are looked for at indices below this: a bound that ends the list even where a driver
// answered every index.
constexpr int32_t kMaxBoards = 64;

// What the board is doing, from register 0 as read. Whether a capture is continuous cannot be
// read (bit 7 reads the field toggle): a running one is nearly always continuous, since a one-shot
// ends within its frames.
std::string_view captureState(const BoardStatus& s) { return s.captureRunning ? "capturing" : "idle"; }

// Frame memory in bytes, when the page probe learnt it: full memory has four pages, else two.
std::optional<uint32_t> memoryBytes(const BoardStatus& s) {
  if (!s.units) return std::nullopt;
  return s.units->fullMemory ? board::kWindowSize : board::kWindowSize / 2;
}

std::string assignedValue(const BoardStatus& s, std::string_view name) {
  for (const std::string& assignment : s.assignments)
    if (assignment.size() > name.size() && assignment.compare(0, name.size(), name) == 0 &&
        assignment[name.size()] == '=')
      return assignment.substr(name.size() + 1);
  return {};
}

}  // namespace

std::vector<std::string> splitWords(std::string_view text) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < text.size()) {
    const size_t start = text.find_first_not_of(" \t\n", at);
    if (start == std::string_view::npos) break;
    const size_t end = std::min(text.find_first_of(" \t\n", start), text.size());
    words.emplace_back(text.substr(start, end - start));
    at = end;
  }
  return words;
}

std::optional<std::vector<Assignment>> readAssignments(const std::vector<std::string>& texts,
                                                       std::string& why) {
  std::vector<Assignment> assignments;
  for (const std::string& text : texts) {
    auto assignment = readAssignment(text, why);
    if (!assignment) return std::nullopt;
    assignments.push_back(std::move(*assignment));
  }
  return assignments;
}

SetOutcome applyAssignments(panel::PanelModel& model, LibraryState& library, panel::RegisterPort& port,
                            const std::vector<Assignment>& assignments) {
  model.openOnBoard();
  if (auto why = rehearse(model, library, port, assignments)) return {SetOutcome::Kind::Refused, *why};
  std::optional<int32_t> integrationCount;
  for (const Assignment& assignment : assignments)
    if (assignment.integrationCount) integrationCount = assignment.integrationCount;
  if (integrationCount &&
      panel::writeIntegrationCount(library.boardControl, *integrationCount, *library.env.files) != 0)
    return {SetOutcome::Kind::Failed,
            std::string("the integration count cannot be written to ") + panel::kSettingsFileName};
  for (const Assignment& assignment : assignments)
    for (const panel::PanelEvent& event : assignment.events) model.handle(event);
  return {};
}

bool captureOnce(panel::PanelModel& model, LibraryState& library, panel::RegisterPort& port) {
  model.handle(panel::PanelEvent::click(panel::id::kOneShot));
  if (library.boardControl.averagingIndex == board::kIntegrateIndex)
    port.write8(board::kRegister2, panel::averagingCode(board::kIntegrateIndex) | board::kAveragingWrite);
  return model.captureEnded();
}

std::optional<std::string> controlValue(const BoardStatus& s, std::string_view name, std::string& why) {
  const int a = s.averagingIndex;
  if (name == "format") return std::string(kFormatWords[s.memoryFormat]);
  if (name == "precision") return std::string(s.tenBit ? "10" : "8");
  if (name == "display") return std::string(kDisplayWords[s.displaySource]);
  if (name == "aux-image") return std::string(onOff(s.auxImage));
  if (name == "position-correction") return std::string(onOff(s.positionCorrection));
  if (name == "page") return assignedValue(s, "page");
  if (name == "burst") return std::string(onOff(s.burst));
  if (name == "camera") return std::string(onOff(s.cameraConnect));
  if (name == "continuous") return std::string(onOff(s.captureRunning));
  if (name == "averaging")
    return std::string(a == board::kAveragingOffIndex ? "off"
                       : a == board::kIntegrateIndex  ? "integrate"
                                                      : "average");
  if (name == "count") return std::to_string(s.averagingCount);
  if (name == "gamma") return panel::formatGamma(s.gamma);
  if (name == "write-page")
    return std::string(kWritePageWords[s.writePage ? s.writePageMode & (s.tenBit ? 6 : 7) : 0]);
  if (name == "integration-count") return std::to_string(s.integrationCount);
  if (name == "lut") {
    why = "the look-up table's registers are write-only: which table is loaded cannot be read";
    return std::nullopt;
  }
  why = "unknown name '" + std::string(name) + "' (tesselctl --help lists them)";
  return std::nullopt;
}

int listBoards(const Environment& environment, bool platformIsNt, std::vector<ListedBoard>& boards) {
  boards.clear();
  for (int32_t index = 0; index < kMaxBoards; ++index) {
    LibraryState library(environment, platformIsNt);
    uintptr_t window = 0;
    uint16_t io = 0;
    if (openFrame(library, board::kDeviceId, index, &window, &io) == 0) return TESSEL_E_NO_DRIVER;
    if (io == 0xFFFF || window == ~uintptr_t{0} || window == 0) {
      // The library reads a refused request as a missing board: the driver is asked again.
      const bool refused =
          platformIsNt && !boundDriver(library)
                               .readBaseAddress(board::kDeviceId, static_cast<uint32_t>(index), 1)
                               .has_value();
      closeFrame(library, window);
      if (refused) return TESSEL_E_REMOVED;
      break;
    }
    panel::preparePanel(library, index);
    const panel::PanelIdentity identity = panel::panelIdentity(library, index);
    panel::LibraryRegisterPort port(library);
    ListedBoard listed;
    listed.status = readBoardStatus(library, port, identity);
    listed.refusedAccesses = port.refusedAccesses();
    boards.push_back(std::move(listed));
    closeFrame(library, window);
  }
  return TESSEL_OK;
}

int listSystemBoards(std::vector<ListedBoard>& boards) {
  const LibraryState& process = libraryState();
  return listBoards(Environment{process.env.drivers, process.env.ports, process.env.files},
                    process.platformIsNt, boards);
}

std::string boardsJson(const std::vector<ListedBoard>& boards) {
  std::string text = "[";
  for (size_t i = 0; i < boards.size(); ++i) {
    const BoardStatus& s = boards[i].status;
    const bool known = boards[i].refusedAccesses == 0;
    std::string units = "null";
    if (s.units && known)
      units = JsonObject(6)
                  .add("averaging", boolean(s.units->averaging))
                  .add("extended_counts", boolean(s.units->extendedCounts))
                  .add("write_page", boolean(s.writePage))
                  .add("full_memory", boolean(s.units->fullMemory))
                  .close(4);
    const auto memory = memoryBytes(s);
    text += (i ? ",\n  " : "\n  ") +
            JsonObject(4)
                .add("index", std::to_string(s.board))
                .add("backend", quoted(s.backend))
                .add("revision", std::to_string(s.revision))
                .add("panel", std::to_string(s.panelTemplate))
                .add("memory", memory && known ? std::to_string(*memory) : "null")
                .add("units", units)
                .add("io_base", quoted(panel::formatHex(s.ioBase, 4)))
                .add("physical_base",
                     s.physicalBase ? quoted(panel::formatHex(*s.physicalBase & ~uint32_t{0xF}, 8)) : "null")
                .add("state", quoted(known ? captureState(s) : "not known"))
                .close(2);
  }
  return text + (boards.empty() ? "]\n" : "\n]\n");
}

std::string boardsText(const std::vector<ListedBoard>& boards) {
  if (boards.empty()) return "no boards\n";
  std::string text;
  for (const ListedBoard& listed : boards) {
    const BoardStatus& s = listed.status;
    text += "board " + std::to_string(s.board) + ": revision " + std::to_string(s.revision) + ", " +
            s.backend + ", I/O base " + panel::formatHex(s.ioBase, 4);
    if (listed.refusedAccesses != 0) {
      text += ", state not known (the driver refused register accesses)\n";
      continue;
    }
    const auto memory = memoryBytes(s);
    text += memory ? ", memory " + std::to_string(*memory >> 20) + " MB" : std::string(", memory not probed");
    if (s.units) {
      std::string units;
      auto add = [&](bool fitted, std::string_view name) {
        if (fitted) units.append(units.empty() ? "" : " ").append(name);
      };
      add(s.units->averaging, "averaging");
      add(s.units->extendedCounts, "extended-counts");
      add(s.writePage, "write-page");
      text += ", units " + (units.empty() ? std::string("none") : units);
    }
    text += ", " + std::string(captureState(s)) + "\n";
  }
  return text;
}

}  // namespace tessel::control
