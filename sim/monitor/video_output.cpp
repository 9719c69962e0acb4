// Register fields of the video output, and how the monitor names them.
#include "sim/monitor/video_output.h"

#include "board/board_facts.h"

namespace tessel::monitor {

VideoOutput videoOutputOf(uint8_t register0, uint8_t register1) {
  VideoOutput out;
  out.source = static_cast<VideoSource>((register0 & board::kDisplaySourceMask) >> 3);
  out.memoryFormat = register0 & board::kMemoryFormatMask;
  out.accessPage = register1 & board::kAccessPageMask;
  return out;
}

std::string describeVideoOutput(uint32_t board, const VideoOutput& output) {
  static const char* const kSources[] = {"nothing (display off)", "live input", "frame memory",
                                         "live input and frame memory"};
  static const char* const kFormats[] = {"mix", "separate even", "separate odd", "separate frame"};
  std::string text = "board " + std::to_string(board) + ": " + kSources[static_cast<int>(output.source)];
  if (output.showsFrameMemory())
    text += std::string(", ") + kFormats[output.memoryFormat >> 1] + ", access page " +
            std::to_string(output.accessPage);
  return text;
}

}  // namespace tessel::monitor
