// The figure's points. The arithmetic keeps the demo's precisions: t and the oscillator values in
// single precision, products and sines in double precision, rounding to the nearest pixel with
// halves to the even neighbour.
#include "apps/circle/lissajous.h"

#include <cmath>

#include "board/board_facts.h"

namespace circle {
namespace {

constexpr int kCentreWidth = 640;   // an amplitude of 1 spans a quarter of this to each side
constexpr int kCentreHeight = 486;  // ... and of this many lines

float oscillation(const CurveParameters& p, size_t axis, float t) {
  return static_cast<float>(static_cast<double>(p.amplitude[axis]) *
                                std::sin(static_cast<double>(t) * p.frequency[axis] + p.phase[axis]) +
                            p.offset[axis]);
}

}  // namespace

std::vector<CurvePoint> lissajousPoints(const CurveParameters& parameters) {
  const float end = 4 * kPi;
  const float step = kPi / 1440;
  std::vector<CurvePoint> points;
  points.reserve(5760);
  for (float t = 0; t <= end; t += step) {
    const double vx = oscillation(parameters, 0, t);
    const double vy = oscillation(parameters, 1, t);
    // nearbyint rounds halves to even in the default rounding mode.
    const double x = std::nearbyint((vx / 4 + 0.5) * kCentreWidth);
    const double y = std::nearbyint((vy * -0.25 + 0.5) * kCentreHeight);
    points.push_back({static_cast<int32_t>(x), static_cast<int32_t>(y)});
  }
  return points;
}

std::optional<int32_t> pageOffset(CurvePoint point) {
  const int64_t offset = int64_t{point.x} + int64_t{point.y} * tessel::board::kLinePitch;
  if (offset < 0 || offset >= tessel::board::kPageSize) return std::nullopt;
  return static_cast<int32_t>(offset);
}

}  // namespace circle
