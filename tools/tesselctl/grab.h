// tesselctl grab: frames of the camera with the board's settings, to picture files or to standard
// output, one report a frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/common/frame_image.h"

namespace tessel::tools::ctl {

// A file name with at most one number field, "%d" with an optional 0 flag and width ("%04d");
// "%%" is a percent sign. The field is filled here, never by printf.
class FramePattern {
 public:
  // The pattern, or none with the reason in `why`.
  static std::optional<FramePattern> read(std::string_view text, std::string& why);
  bool hasField() const { return hasField_; }
  // The name of frame `number` (0, 1, ...).
  std::string name(uint64_t number) const;

 private:
  std::string before_, after_;
  bool hasField_ = false;
  bool zeroPad_ = false;
  uint32_t width_ = 0;
};

struct GrabOptions {
  uint64_t count = 1;
  std::string pattern = "frame-%04d.png";
  bool force = false;  // replace existing files
  bool json = false;   // one JSON object a frame on standard output
  bool toStandardOutput() const { return pattern == "-"; }
};

// The options that follow "grab", or none with the reason in `why`.
std::optional<GrabOptions> readGrabOptions(const std::vector<std::string>& words, std::string& why);

// Captures the frames on board `board` and writes them. The exit status: 0 when every frame was
// captured and written, 1 otherwise (the board cannot be bound, a capture failed, a file exists or
// cannot be written), 2 a usage error.
int grab(int32_t board, const GrabOptions& options);

}  // namespace tessel::tools::ctl
