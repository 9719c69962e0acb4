// The picture the board sends to its video output, as register 0's display source composes it
// from the live input and frame memory: 640 x 516 grey levels, row r being what the live view
// shows in its row r of the picture area. Knows no window system: the monitor's window draws it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "sim/capture.h"
#include "sim/monitor/video_output.h"

namespace tessel::sim {
class Machine;
class Board;
}  // namespace tessel::sim

namespace tessel::monitor {

// The picture area: the live view leaves a 2-pixel border, so the board's 640 pixels and 516 of
// its lines fill it.
inline constexpr int kPictureAreaWidth = 644;
inline constexpr int kPictureAreaHeight = 520;
inline constexpr int kPictureBorder = 2;
inline constexpr int kOutputWidth = kPictureAreaWidth - 2 * kPictureBorder;
inline constexpr int kOutputRows = kPictureAreaHeight - 2 * kPictureBorder;
inline constexpr size_t kOutputPixels = size_t{kOutputWidth} * kOutputRows;

// The `count` output pixels for `source` from as many live-input and frame-memory pixels: the
// live input alone, frame memory alone, both superimposed as the mean of the two (rounded up), or
// black when the display is off.
void composeOutput(VideoSource source, const uint8_t* live, const uint8_t* memory, uint8_t* out,
                   size_t count);

class OutputPicture {
 public:
  OutputPicture(sim::Machine& machine, uint32_t boardIndex);

  // Brings the picture up to date with the board as it is now: its registers, its video input at
  // the current field, its look-up table and its frame memory. True when the output or its
  // pixels changed since the last call.
  bool refresh();
  const VideoOutput& output() const { return output_; }
  // kOutputPixels grey levels, line after line.
  const uint8_t* pixels() const { return out_.data(); }

 private:
  void takeLiveInput();
  void takeFrameMemory(uint8_t register0, uint8_t register1);

  sim::Machine& machine_;
  sim::Board& board_;
  uint32_t boardIndex_;
  VideoOutput output_;
  bool first_ = true;

  // The live input: the source the input record names, and the frame last taken from it.
  std::unique_ptr<sim::VideoSource> source_;
  uint32_t sourceGeneration_ = 0;
  uint32_t liveField_ = 0;
  std::vector<uint16_t> liveLut_;
  bool liveTaken_ = false;
  sim::CaptureUnit unit_;
  std::vector<uint8_t> livePage_;  // the frame as a capture in Mix lays it into an access page

  std::vector<uint8_t> live_;
  std::vector<uint8_t> memory_;
  std::vector<uint8_t> next_;
  std::vector<uint8_t> out_;
};

}  // namespace tessel::monitor
