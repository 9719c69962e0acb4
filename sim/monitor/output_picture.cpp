// The live input is shown as the board would store it: the frame taken through the input look-up
// table and kept in 8 bits, exactly as a capture does it, laid into an access page as a capture in
// Mix lays it, and read back in the live view's walk. So a still input looks the same live and
// captured, in the same place. Frame memory is read in the same walk, in the layout that the
// registers select.
#include "sim/monitor/output_picture.h"

#include <algorithm>
#include <cstring>

#include "board/board_facts.h"
#include "lib/liveview/view_geometry.h"
#include "sim/machine.h"

namespace tessel::monitor {
namespace {

// The rows the live view shows of `source` in the picture area; black where its walk ends.
void viewRows(const FrameSource& source, uint8_t* out) {
  const platform::ScreenRect area{0, 0, kPictureAreaWidth, kPictureAreaHeight};
  const ViewGeometry g = placeView(area, area, 0, source);
  std::fill(out, out + kOutputPixels, 0);
  if (g.empty()) return;
  uint8_t* first = out + size_t(g.rect.top - kPictureBorder) * kOutputWidth + (g.rect.left - kPictureBorder);
  for (int32_t r = 0; r < g.linesA + g.linesB; ++r) {
    if (const uint8_t* from = rowSource(g, r))
      std::memcpy(first + size_t(r) * kOutputWidth, from, size_t(g.width));
  }
}

}  // namespace

void composeOutput(VideoSource source, const uint8_t* live, const uint8_t* memory, uint8_t* out,
                   size_t count) {
  switch (source) {
    case VideoSource::LiveInput:
      std::memcpy(out, live, count);
      break;
    case VideoSource::FrameMemory:
      std::memcpy(out, memory, count);
      break;
    case VideoSource::Both:
      // Half of each, so that neither hides the other: a stored picture laid over the scene it
      // was taken from shows where the two part, and what a program drew stays readable.
      for (size_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>((live[i] + memory[i] + 1) >> 1);
      break;
    default:
      std::memset(out, 0, count);
      break;
  }
}

OutputPicture::OutputPicture(sim::Machine& machine, uint32_t boardIndex)
    : machine_(machine),
      board_(machine.board(boardIndex)),
      boardIndex_(boardIndex),
      liveLut_(board::kLutEntries),
      livePage_(board::kPageSize),
      live_(kOutputPixels),
      memory_(kOutputPixels),
      next_(kOutputPixels),
      out_(kOutputPixels) {}

bool OutputPicture::refresh() {
  // Looking does not count as reading register 0, so the fast clock stays where it is.
  const uint32_t registers = board_.peek(board::kRegister0, 2);
  const auto register0 = static_cast<uint8_t>(registers), register1 = static_cast<uint8_t>(registers >> 8);
  const VideoOutput output = videoOutputOf(register0, register1);
  if (output.showsLiveInput()) takeLiveInput();
  if (output.showsFrameMemory()) takeFrameMemory(register0, register1);
  composeOutput(output.source, live_.data(), memory_.data(), next_.data(), kOutputPixels);

  const bool changed = first_ || output.source != output_.source || !output.sameLayout(output_) ||
                       std::memcmp(next_.data(), out_.data(), kOutputPixels) != 0;
  first_ = false;
  output_ = output;
  if (changed) std::memcpy(out_.data(), next_.data(), kOutputPixels);
  return changed;
}

void OutputPicture::takeLiveInput() {
  const sim::InputRecord input = board_.input();
  if (!source_ || input.generation != sourceGeneration_) {
    source_ = sim::inputSource(input, machine_.directory(), boardIndex_);
    sourceGeneration_ = input.generation;
    liveTaken_ = false;
  }
  // The latest whole frame: the two fields before the one the board is in, the frame that a
  // capture started two fields ago has just stored.
  const uint32_t firstField = board_.field() - 2;
  std::vector<uint16_t> lut(board::kLutEntries);
  for (uint32_t i = 0; i < board::kLutEntries; ++i) lut[i] = board_.lutEntry(i);
  if (liveTaken_ && lut == liveLut_ && (source_->still() || firstField == liveField_)) return;
  liveLut_.swap(lut);
  liveField_ = firstField;
  liveTaken_ = true;

  const uint8_t mix = 0;  // the memory format that keeps both fields, interlaced
  unit_.combine(*source_, liveLut_.data(), sim::CaptureFrames{sim::CaptureMode::Plain, 1, firstField}, mix);
  sim::CaptureTarget target;  // mix, 8 bits, access page 0
  target.fittedBytes = livePage_.size();
  unit_.place(livePage_.data(), target);
  FrameSource page;
  page.memoryBase = reinterpret_cast<uintptr_t>(livePage_.data());
  page.room = livePage_.size();
  viewRows(page, live_.data());
}

void OutputPicture::takeFrameMemory(uint8_t register0, uint8_t register1) {
  FrameSource memory;
  memory.memoryBase = reinterpret_cast<uintptr_t>(board_.frameMemory());
  memory.room = board::kWindowSize;
  memory.register0 = register0;
  memory.register1 = register1;
  viewRows(memory, memory_.data());
}

}  // namespace tessel::monitor
