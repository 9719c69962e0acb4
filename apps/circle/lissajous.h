// The Lissajous figure: the points the demo plots for a set of parameters.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace circle {

enum class Axis { X = 0, Y = 1 };

// The demo's value of pi, in single precision.
inline constexpr float kPi = 3.14159f;

// Amplitude, frequency, phase (radians) and offset of the x (index 0) and y (index 1) oscillation.
struct CurveParameters {
  std::array<float, 2> amplitude{};
  std::array<float, 2> frequency{};
  std::array<float, 2> phase{};
  std::array<float, 2> offset{};
};

struct CurvePoint {
  int32_t x;  // pixel
  int32_t y;  // line; the figure's y axis points upward, lines count downward
  bool operator==(const CurvePoint&) const = default;
};

// The points of one drawing, in drawing order: t runs from 0 over two turns (4 pi) in steps of
// pi / 1440, which gives 5760 points. Each point may lie outside the frame.
std::vector<CurvePoint> lissajousPoints(const CurveParameters& parameters);

// The frame-memory offset of a point within the page the demo draws on (8-bit pixels, lines of
// 1024 bytes), or nothing when the offset falls outside that page.
std::optional<int32_t> pageOffset(CurvePoint point);

}  // namespace circle
