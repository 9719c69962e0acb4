// The simulated board's video input: what a camera sends it, field after field. Each source is
// a pure function of the field number, so every process that looks at the same field sees the
// same picture, and captures under the fast clock are repeatable.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/store_layout.h"

namespace tessel::sim {

inline constexpr uint32_t kInputWidth = 640;      // pixels a line
inline constexpr uint32_t kInputLines = 512;      // lines a frame: the two fields interlaced
inline constexpr uint32_t kFieldLines = 256;      // lines a field
inline constexpr uint32_t kMaxInputLevel = 1023;  // levels are 10-bit

class VideoSource {
 public:
  virtual ~VideoSource() = default;
  // The 256 lines of field `number`, 640 levels each, line after line. An even number is an
  // even field (frame lines 0, 2, 4 ...), an odd number an odd field (lines 1, 3, 5 ...).
  virtual void field(uint32_t number, uint16_t* levels) const = 0;
  // True when the source never changes: every frame of it is the same.
  virtual bool still() const = 0;
};

// The generated scene: a flat grey card over the top lines, a grey ramp below it from left to
// right, a bright disc that moves a little every field, and noise that differs in every field.
std::unique_ptr<VideoSource> sceneSource();
// Every pixel at exactly `level` (0-1023), no noise.
std::unique_ptr<VideoSource> flatSource(uint32_t level);
// A still picture: 512 lines of 640 levels, line after line.
std::unique_ptr<VideoSource> pictureSource(std::vector<uint16_t> frame);
// The source that board `board`'s input record names, a picture read from the store in
// `storeDirectory`. A picture that went missing from the store shows as black, as an unplugged
// camera would.
std::unique_ptr<VideoSource> inputSource(const InputRecord& input, const std::string& storeDirectory,
                                         uint32_t board);

// The scene's landmarks, for those who measure it.
struct SceneFacts {
  static constexpr uint32_t cardLines = 96;  // frame lines 0-95 hold the flat card
  static constexpr uint32_t cardLevel = 480;
  static constexpr uint32_t noiseSigma = 24;  // standard deviation of the noise, in levels
};

// A picture input is kept in the store as 512 x 640 little-endian 16-bit levels.
inline constexpr size_t kPictureBytes = size_t{kInputLines} * kInputWidth * 2;
std::string inputPicturePath(const std::string& storeDirectory, uint32_t board);
// Reads a stored picture input; false when it is missing or damaged.
bool readInputPicture(const std::string& path, std::vector<uint16_t>& frame);

}  // namespace tessel::sim
