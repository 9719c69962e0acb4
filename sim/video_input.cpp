// The three kinds of video input: the generated scene, a flat level and a still picture.
#include "sim/video_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace tessel::sim {
namespace {

// A well-mixed 32-bit hash: the noise of one pixel in one field, the same in every process.
uint32_t mix(uint32_t h) {
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h;
}

class Scene final : public VideoSource {
 public:
  Scene() {
    for (uint32_t x = 0; x < kInputWidth; ++x)
      ramp_[x] = static_cast<int32_t>(kRampLow + x * (kRampHigh - kRampLow) / (kInputWidth - 1));
  }

  void field(uint32_t number, uint16_t* levels) const override {
    uint32_t parity = number & 1;
    int32_t discX = discCentre(number);
    uint32_t seed = number * 0x9E3779B9u;
    for (uint32_t i = 0; i < kFieldLines; ++i) {
      uint32_t y = 2 * i + parity;
      uint16_t* out = levels + i * kInputWidth;
      int32_t dy = static_cast<int32_t>(y) - kDiscY;
      int32_t halfChord = -1;  // the disc's extent on this line
      if (dy * dy <= kDiscRadius * kDiscRadius) {
        while ((halfChord + 1) * (halfChord + 1) + dy * dy <= kDiscRadius * kDiscRadius) ++halfChord;
      }
      for (uint32_t x = 0; x < kInputWidth; ++x) {
        int32_t level = y < SceneFacts::cardLines ? static_cast<int32_t>(SceneFacts::cardLevel) : ramp_[x];
        int32_t dx = static_cast<int32_t>(x) - discX;
        if (dx >= -halfChord && dx <= halfChord) level = kDiscLevel;
        // Four uniform bytes summed are close to normal: mean 510, deviation 147.8; scaled by
        // 21/128 the deviation is 24 levels.
        uint32_t h = mix(seed ^ (y * kInputWidth + x));
        int32_t sum = static_cast<int32_t>((h & 0xFF) + ((h >> 8) & 0xFF) + ((h >> 16) & 0xFF) + (h >> 24));
        level += ((sum - 510) * 21) / 128;
        out[x] = static_cast<uint16_t>(std::clamp(level, 0, static_cast<int32_t>(kMaxInputLevel)));
      }
    }
  }
  bool still() const override { return false; }

 private:
  static constexpr int32_t kRampLow = 64, kRampHigh = 960;
  static constexpr int32_t kDiscY = 320, kDiscRadius = 48, kDiscLevel = 980;
  static constexpr int32_t kDiscLeft = 80, kDiscTravel = 480, kDiscStep = 4;  // pixels a field

  // The disc goes to and fro across the ramp, moving between the two fields of a frame too, so
  // that a frame of it shows combing.
  static int32_t discCentre(uint32_t number) {
    uint32_t along = (number * kDiscStep) % (2 * kDiscTravel);
    return kDiscLeft + static_cast<int32_t>(along < kDiscTravel ? along : 2 * kDiscTravel - along);
  }

  int32_t ramp_[kInputWidth];
};

class Flat final : public VideoSource {
 public:
  explicit Flat(uint32_t level) : level_(static_cast<uint16_t>(std::min(level, kMaxInputLevel))) {}
  void field(uint32_t, uint16_t* levels) const override {
    std::fill(levels, levels + kFieldLines * kInputWidth, level_);
  }
  bool still() const override { return true; }

 private:
  uint16_t level_;
};

class Picture final : public VideoSource {
 public:
  explicit Picture(std::vector<uint16_t> frame) : frame_(std::move(frame)) {
    frame_.resize(size_t{kInputLines} * kInputWidth, 0);
  }
  void field(uint32_t number, uint16_t* levels) const override {
    for (uint32_t i = 0; i < kFieldLines; ++i)
      std::memcpy(levels + i * kInputWidth, frame_.data() + (2 * i + (number & 1)) * kInputWidth,
                  kInputWidth * sizeof(uint16_t));
  }
  bool still() const override { return true; }

 private:
  std::vector<uint16_t> frame_;
};

}  // namespace

std::unique_ptr<VideoSource> sceneSource() { return std::make_unique<Scene>(); }
std::unique_ptr<VideoSource> flatSource(uint32_t level) { return std::make_unique<Flat>(level); }
std::unique_ptr<VideoSource> pictureSource(std::vector<uint16_t> frame) {
  return std::make_unique<Picture>(std::move(frame));
}

std::unique_ptr<VideoSource> inputSource(const InputRecord& input, const std::string& storeDirectory,
                                         uint32_t board) {
  switch (static_cast<InputKind>(input.kind)) {
    case InputKind::Flat:
      return flatSource(input.level);
    case InputKind::Picture: {
      std::vector<uint16_t> frame;
      if (!readInputPicture(inputPicturePath(storeDirectory, board), frame)) frame.clear();
      return pictureSource(std::move(frame));
    }
    default:
      return sceneSource();
  }
}

std::string inputPicturePath(const std::string& storeDirectory, uint32_t board) {
  return storeDirectory + "/input" + std::to_string(board);
}

bool readInputPicture(const std::string& path, std::vector<uint16_t>& frame) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  std::vector<uint8_t> bytes(kPictureBytes);
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
            static_cast<size_t>(info.st_size) == kPictureBytes &&
            ::pread(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
  ::close(fd);
  if (!ok) return false;
  frame.resize(kPictureBytes / 2);
  for (size_t i = 0; i < frame.size(); ++i)
    frame[i] =
        static_cast<uint16_t>(std::min<uint32_t>(bytes[2 * i] | bytes[2 * i + 1] << 8, kMaxInputLevel));
  return true;
}

}  // namespace tessel::sim
