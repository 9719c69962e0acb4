// What the demo does on the board: selecting it and setting its registers, drawing the figure,
// clearing the frame.
#pragma once

#include "apps/circle/board_routines.h"
#include "apps/circle/lissajous.h"

namespace circle {

enum class StartResult {
  Started,           // board 0 selected, registers set
  LibraryMissing,    // the board library could not be reached (BoardRoutines::unavailableReason)
  BoardNotSelected,  // the board library refused to select board 0
};

// Selects board 0 and sets register 0 to memory format Mix, frame memory shown, position
// correction off and capture stopped, and register 1 to access page 0 in 8-bit precision.
StartResult startBoard(BoardRoutines& board);

// Plots the figure with the value 255 on top of what the frame shows. Points whose offset falls
// outside the page are not written. Returns the number of points written.
int drawCurve(BoardRoutines& board, const CurveParameters& parameters);

// Sets the 640 visible bytes of all 512 lines to 0, four bytes at a time; bytes 640-1023 of each
// line are left as they are.
void clearFrame(BoardRoutines& board);

}  // namespace circle
