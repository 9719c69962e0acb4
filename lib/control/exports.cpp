// The controls' C exports: thin wrappers over the controls module on a tessel_open handle.
#include <cstring>
#include <string>

#include "lib/capture/board_handle.h"
#include "lib/control/controls.h"
#include "lib/control/status_format.h"
#include "lib/core/c_boundary.h"
#include "lib/panel/panel_board.h"

using tessel::capture::CaptureBoard;
using tessel::capture::guardedBoard;
namespace control = tessel::control;

namespace {

// Writes `text` cut to `size` bytes with its NUL; nothing when there is no room at all.
void copyOut(const std::string& text, char* to, size_t size) {
  if (to == nullptr || size == 0) return;
  const size_t length = std::min(text.size(), size - 1);
  std::memcpy(to, text.data(), length);
  to[length] = '\0';
}

// The snprintf convention: the whole text's length, the text cut into the buffer.
int lengthOut(const std::string& text, char* to, size_t size) {
  copyOut(text, to, size);
  return text.size() > static_cast<size_t>(INT32_MAX) ? TESSEL_E_NO_MEMORY : static_cast<int>(text.size());
}

std::string refusalText(uint32_t refused) {
  return "the driver refused " + std::to_string(refused) +
         " register accesses: what the board holds is not known";
}

// The board as the controls open it: the panel's preparation of the handle's own library state.
tessel::panel::PanelIdentity prepared(CaptureBoard& b) {
  tessel::panel::preparePanel(b.library(), b.index());
  return tessel::panel::panelIdentity(b.library(), b.index());
}

// Reads the status; TESSEL_OK, or the code of why it is not known.
int readStatus(CaptureBoard& b, control::BoardStatus& status) {
  if (b.streaming()) return TESSEL_E_STREAMING;
  const uint32_t refusedBefore = b.port().refusedAccesses();
  status = control::readBoardStatus(b.library(), b.port(), prepared(b));
  return b.port().refusedAccesses() != refusedBefore ? TESSEL_E_REMOVED : TESSEL_OK;
}

}  // namespace

extern "C" {

TESSEL_API int tessel_set(tessel_board* board, const char* assignments, char* message, size_t message_size) {
  copyOut("", message, message_size);
  if (assignments == nullptr) return TESSEL_E_INVALID;
  return guardedBoard(board, [&](CaptureBoard& b) -> int {
    if (b.streaming()) return TESSEL_E_STREAMING;
    std::string why;
    const std::vector<std::string> words = control::splitWords(assignments);
    if (words.empty()) why = "set: no NAME=VALUE given";
    const auto read = words.empty() ? std::nullopt : control::readAssignments(words, why);
    if (!read) {
      copyOut(why, message, message_size);
      return TESSEL_E_CONTROL;
    }
    const uint32_t refusedBefore = b.port().refusedAccesses();
    tessel::panel::PanelModel model(b.library(), b.port(), prepared(b));
    const control::SetOutcome outcome = control::applyAssignments(model, b.library(), b.port(), *read);
    if (const uint32_t refused = b.port().refusedAccesses() - refusedBefore; refused != 0) {
      copyOut(refusalText(refused), message, message_size);
      return TESSEL_E_REMOVED;
    }
    if (outcome.kind != control::SetOutcome::Kind::Done) {
      copyOut(outcome.why, message, message_size);
      return TESSEL_E_CONTROL;
    }
    return TESSEL_OK;
  });
}

TESSEL_API int tessel_get(tessel_board* board, const char* name, char* value, size_t value_size) {
  copyOut("", value, value_size);
  if (name == nullptr) return TESSEL_E_INVALID;
  return guardedBoard(board, [&](CaptureBoard& b) -> int {
    control::BoardStatus status;
    if (int code = readStatus(b, status); code != TESSEL_OK) return code;
    std::string why;
    const auto text = control::controlValue(status, name, why);
    if (!text) return TESSEL_E_CONTROL;
    copyOut(*text, value, value_size);
    return value == nullptr || text->size() >= value_size ? TESSEL_E_BUFFER : TESSEL_OK;
  });
}

TESSEL_API int tessel_status_json(tessel_board* board, char* json, size_t size) {
  copyOut("", json, size);
  return guardedBoard(board, [&](CaptureBoard& b) -> int {
    control::BoardStatus status;
    if (int code = readStatus(b, status); code != TESSEL_OK) return code;
    return lengthOut(control::statusJson(status), json, size);
  });
}

TESSEL_API int tessel_boards_json(char* json, size_t size) {
  copyOut("", json, size);
  try {
    std::vector<control::ListedBoard> boards;
    if (const int status = control::listSystemBoards(boards); status != TESSEL_OK) return status;
    return lengthOut(control::boardsJson(boards), json, size);
  } catch (const std::bad_alloc&) {
    return TESSEL_E_NO_MEMORY;
  } catch (...) {
    return TESSEL_E_INVALID;
  }
}

}  // extern "C"
