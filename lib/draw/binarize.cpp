// Binarisation: the plain rule, the choice of path, and the export's page arithmetic.
#include "lib/draw/binarize.h"

#include "board/board_facts.h"
#include "lib/core/frame_memory.h"
#include "lib/draw/binarize_simd.h"
#include "lib/core/cpu_features.h"
#include "lib/draw/window_lines.h"

namespace tessel {
namespace {

void binarizeReference(const uint8_t* source, uint8_t* destination, int32_t step,
                       const std::array<uint8_t, 8>& lanes, int32_t lines) {
  for (int32_t y = 0; y < lines; ++y) {
    const uint8_t* pixels = source + y * board::kLinePitch;
    for (int32_t group = 0; group < kBinarizeWidth / 8; ++group) {
      uint8_t bits = 0;
      for (int k = 0; k < 8; ++k) {
        const bool above = pixels[8 * group + k] > lanes[k];
        if (step != kPackedOutput) destination[8 * group + k] = above ? 0xFF : 0x00;
        bits |= static_cast<uint8_t>(above) << k;
      }
      if (step == kPackedOutput) destination[group] = bits;
    }
    destination += step == kPackedOutput ? kBinarizeWidth / 8 : kBinarizeWidth + intptr_t{step};
  }
}

}  // namespace

std::array<uint8_t, 8> laneThresholds(int32_t threshold) {
  uint64_t spread = static_cast<uint32_t>(threshold);
  spread |= spread << 8;
  spread |= spread << 16;
  spread |= spread << 32;
  std::array<uint8_t, 8> lanes;
  for (int k = 0; k < 8; ++k) lanes[k] = static_cast<uint8_t>(spread >> (8 * k));
  return lanes;
}

bool binarizePathAvailable(BinarizePath path) {
  switch (path) {
    case BinarizePath::Reference:
      return true;
    case BinarizePath::Sse2:
      return cpuHasSse2();
    case BinarizePath::Avx2:
      return cpuHasAvx2();
    case BinarizePath::Avx512:
      return cpuHasAvx512();
  }
  return false;
}

BinarizePath fastestBinarizePath() {
  static const BinarizePath fastest = binarizePathAvailable(BinarizePath::Avx512) ? BinarizePath::Avx512
                                      : binarizePathAvailable(BinarizePath::Avx2) ? BinarizePath::Avx2
                                      : binarizePathAvailable(BinarizePath::Sse2) ? BinarizePath::Sse2
                                                                                  : BinarizePath::Reference;
  return fastest;
}

namespace {

// Whether visiting the lines backward gives the output of visiting them forward: it does when no
// output line overlaps another output line or the source, so that no line is written over a byte
// that a later line writes or reads.
bool orderFree(const uint8_t* source, const uint8_t* destination, int32_t step, int32_t lines) {
  if (step != kPackedOutput && step < 0) return false;
  const auto outputLine =
      static_cast<uintptr_t>(step == kPackedOutput ? kBinarizeWidth / 8 : kBinarizeWidth + step);
  const auto from = reinterpret_cast<uintptr_t>(source), to = reinterpret_cast<uintptr_t>(destination);
  const uintptr_t sourceEnd = from + static_cast<uintptr_t>(lines - 1) * board::kLinePitch + kBinarizeWidth;
  const uintptr_t outputEnd = to + static_cast<uintptr_t>(lines) * outputLine;
  return outputEnd <= from || sourceEnd <= to;
}

}  // namespace

void binarizeLines(const uint8_t* source, uint8_t* destination, int32_t step, int32_t threshold,
                   BinarizePath path, int32_t lines, LineOrder order) {
  const std::array<uint8_t, 8> lanes = laneThresholds(threshold);
#if defined(__x86_64__)
  if (path == BinarizePath::Avx512 && cpuHasAvx512()) {
    const bool backward =
        order == LineOrder::Backward && lines > 0 && orderFree(source, destination, step, lines);
    return binarize::linesAvx512(source, destination, step, lanes.data(), lines, backward);
  }
  if (path == BinarizePath::Avx2 && cpuHasAvx2())
    return binarize::linesAvx2(source, destination, step, lanes.data(), lines);
  if (path == BinarizePath::Sse2 && cpuHasSse2())
    return binarize::linesSse2(source, destination, step, lanes.data(), lines);
#endif
  binarizeReference(source, destination, step, lanes, lines);
}

int32_t binarizePage(LibraryState& s, int32_t threshold, int32_t page, uint8_t* destination, int32_t step) {
  const int64_t offset = int64_t{page} * board::kPageSize;
  const LineRun run = pageLinesInWindow(s, offset, board::kLinePitch, kBinarizeWidth, kBinarizeLines);
  if (run.count > 0) {
    const intptr_t outputLine = step == kPackedOutput ? kBinarizeWidth / 8 : kBinarizeWidth + intptr_t{step};
    const uint8_t* source =
        frameAt(s, 0) + static_cast<intptr_t>(offset) + intptr_t{run.first} * board::kLinePitch;
    const bool backward = s.binarizeBackward;
    s.binarizeBackward = !backward;
    binarizeLines(source, destination + intptr_t{run.first} * outputLine, step, threshold,
                  fastestBinarizePath(), run.count, backward ? LineOrder::Backward : LineOrder::Forward);
  }
  return static_cast<int32_t>(static_cast<uint32_t>(offset));
}

}  // namespace tessel
