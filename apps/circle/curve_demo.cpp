// Selecting the board, drawing and clearing through the board routines.
#include "apps/circle/curve_demo.h"

#include "board/board_facts.h"

namespace circle {
namespace {

namespace facts = tessel::board;

constexpr uint8_t kShowFrameMemory = 0x10;  // register 0 display source: frame memory
constexpr uint8_t kRegister0 = kShowFrameMemory | facts::kPositionCorrectionOff;  // Mix, capture stopped
constexpr uint8_t kRegister1 = 0x80;  // access page 0, 8-bit, no burst, no camera, bit 7 set
constexpr uint32_t kLines = 512;
constexpr int32_t kPointValue = 255;

}  // namespace

StartResult startBoard(BoardRoutines& board) {
  const int32_t selected = board.brdSelect(facts::kDeviceId, 0);
  if (!board.unavailableReason().empty()) return StartResult::LibraryMissing;
  if (selected == 0) return StartResult::BoardNotSelected;
  board.outb(facts::kRegister0, kRegister0);
  board.outb(facts::kRegister1, kRegister1);
  return StartResult::Started;
}

int drawCurve(BoardRoutines& board, const CurveParameters& parameters) {
  int written = 0;
  for (CurvePoint point : lissajousPoints(parameters)) {
    if (auto offset = pageOffset(point)) {
      board.vmwr_b(*offset, kPointValue);
      ++written;
    }
  }
  return written;
}

void clearFrame(BoardRoutines& board) {
  for (uint32_t line = 0; line < kLines; ++line)
    for (uint32_t x = 0; x < facts::kVisiblePixels; x += 4)
      board.vmwr_d(static_cast<int32_t>(x + line * facts::kLinePitch), 0);
}

}  // namespace circle
