// Combining input frames and placing the result by memory format, precision and page.
#include "sim/capture.h"

#include <algorithm>

#include "board/board_facts.h"

namespace tessel::sim {
namespace {

using namespace tessel::board;

constexpr uint8_t kMix = 0, kSeparateEven = 2, kSeparateOdd = 4;
constexpr size_t kFieldSize = size_t{kFieldLines} * kInputWidth;

bool keepsParity(uint8_t memoryFormat, uint32_t parity) {
  if (memoryFormat == kSeparateEven) return parity == 0;
  if (memoryFormat == kSeparateOdd) return parity == 1;
  return true;
}

// The memory line that frame line y goes to, or -1 when the format drops its field.
int memoryLine(uint8_t memoryFormat, uint32_t y) {
  uint32_t parity = y & 1, fieldLine = y >> 1;
  if (!keepsParity(memoryFormat, parity)) return -1;
  if (memoryFormat == kMix) return static_cast<int>(y);
  return static_cast<int>(parity * kFieldLines + fieldLine);
}

}  // namespace

uint32_t averagedFrames(uint8_t code) {
  uint32_t low = code & 0x07;
  if (low == 7) return 0;
  if ((code & kExtendedCounts) != 0 && low >= 5) return low == 5 ? 128 : 256;
  return 1u << low;
}

void CaptureUnit::combine(const VideoSource& source, const uint16_t* lut, const CaptureFrames& frames,
                          uint8_t memoryFormat) {
  memoryFormat &= kMemoryFormatMask;
  sums_.assign(size_t{kInputLines} * kInputWidth, 0);
  field_.resize(kFieldSize);
  levels_.assign(size_t{kInputLines} * kInputWidth, 0);
  uint32_t count = std::max<uint32_t>(frames.frames, 1);
  // A still source gives the same frame every time: one is enough to know them all. A sum of
  // 1023 frames has saturated every pixel that is not black in all of them, so an integration
  // held for hours costs no more than that.
  uint32_t taken = source.still()                    ? 1
                   : frames.mode == CaptureMode::Sum ? std::min(count, kMaxInputLevel)
                                                     : count;
  for (uint32_t frame = 0; frame < taken; ++frame) {
    bool saturated = frames.mode == CaptureMode::Sum;
    for (uint32_t k = 0; k < 2; ++k) {
      uint32_t number = frames.firstField + 2 * frame + k;
      uint32_t parity = number & 1;
      if (!keepsParity(memoryFormat, parity)) continue;
      source.field(number, field_.data());
      for (uint32_t i = 0; i < kFieldLines; ++i) {
        uint32_t* sum = sums_.data() + (2 * i + parity) * kInputWidth;
        const uint16_t* in = field_.data() + i * kInputWidth;
        for (uint32_t x = 0; x < kInputWidth; ++x) sum[x] += lut[in[x] & (kLutEntries - 1)];
        if (saturated)
          saturated = std::all_of(sum, sum + kInputWidth, [](uint32_t s) { return s >= kMaxInputLevel; });
      }
    }
    if (saturated) break;  // integrating further changes nothing
  }
  // Asked once: the source and the frames are no business of the loop over every pixel.
  const bool still = source.still(), summing = frames.mode == CaptureMode::Sum;
  for (size_t i = 0; i < sums_.size(); ++i) {
    uint64_t level = sums_[i];
    if (summing) {
      if (still) level *= count;
      level = std::min<uint64_t>(level, kMaxInputLevel);
    } else if (!still && count > 1) {  // a single frame needs no division
      level = (level + count / 2) / count;
    }
    levels_[i] = static_cast<uint16_t>(level);
  }
}

void CaptureUnit::place(uint8_t* window, const CaptureTarget& target) const {
  uint8_t format = target.memoryFormat & kMemoryFormatMask;
  size_t pitch = target.tenBit ? 2 * kLinePitch : kLinePitch;
  size_t lineBytes = target.tenBit ? 2 * kVisiblePixels : kVisiblePixels;
  size_t base = size_t{target.page} * kPageSize;
  for (uint32_t y = 0; y < kInputLines; ++y) {
    int line = memoryLine(format, y);
    if (line < 0) continue;
    size_t offset = base + static_cast<size_t>(line) * pitch;
    if (offset + lineBytes > target.fittedBytes) continue;  // beyond the memory fitted
    const uint16_t* in = levels_.data() + size_t{y} * kInputWidth;
    uint8_t* out = window + offset;
    if (target.tenBit) {
      for (uint32_t x = 0; x < kInputWidth; ++x) {
        out[2 * x] = static_cast<uint8_t>(in[x]);
        out[2 * x + 1] = static_cast<uint8_t>(in[x] >> 8);
      }
    } else {
      for (uint32_t x = 0; x < kInputWidth; ++x) out[x] = static_cast<uint8_t>(in[x] >> 2);
    }
  }
}

}  // namespace tessel::sim
