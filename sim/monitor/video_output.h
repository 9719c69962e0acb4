// What the board sends to its video output, as registers 0 and 1 decide it: the source (live
// input, frame memory, both superimposed, or nothing) and, for frame memory, the memory format and
// access page the live view must be bound for. Knows no window system.
#pragma once

#include <cstdint>
#include <string>

namespace tessel::monitor {

enum class VideoSource : uint8_t { None = 0, LiveInput = 1, FrameMemory = 2, Both = 3 };

struct VideoOutput {
  VideoSource source = VideoSource::None;
  uint8_t memoryFormat = 0;  // register 0 bits 1-2
  uint8_t accessPage = 0;    // register 1 bits 0-1

  bool showsFrameMemory() const { return source == VideoSource::FrameMemory || source == VideoSource::Both; }
  bool showsLiveInput() const { return source == VideoSource::LiveInput || source == VideoSource::Both; }
  // The live view must be bound again when the frame-memory layout it reads changes.
  bool sameLayout(const VideoOutput& other) const {
    return memoryFormat == other.memoryFormat && accessPage == other.accessPage;
  }
};

VideoOutput videoOutputOf(uint8_t register0, uint8_t register1);

// One line for the window's status band, e.g. "board 0: frame memory, mix, access page 1".
std::string describeVideoOutput(uint32_t board, const VideoOutput& output);

}  // namespace tessel::monitor
