// The C handle of a board bound with tessel_open, shared by the capture and the controls exports,
// and the guard each export runs its body in: no exception crosses into C.
#pragma once

#include <memory>
#include <new>

#include "lib/capture/capture_board.h"
#include "lib/tessel.h"

struct tessel_board {
  std::unique_ptr<tessel::capture::CaptureBoard> board;
};

namespace tessel::capture {

template <typename Body>
int guardedBoard(tessel_board* board, Body&& body) noexcept {
  if (board == nullptr || !board->board) return TESSEL_E_INVALID;
  try {
    return body(*board->board);
  } catch (const std::bad_alloc&) {
    return TESSEL_E_NO_MEMORY;
  } catch (...) {
    return TESSEL_E_INVALID;
  }
}

}  // namespace tessel::capture
