// Scroll positions to parameters and labels.
#include "apps/circle/curve_controls.h"

#include <algorithm>
#include <charconv>

namespace circle {
namespace {

constexpr ScrollRange kRanges[] = {{0, 7, 4}, {0, 7, 2}, {0, 71, 2}, {0, 8, 2}};
constexpr int kStandard[4][2] = {{3, 3}, {1, 1}, {36, 54}, {4, 4}};

int phaseDegrees(int position) { return position * 5 - 180; }

// The shortest decimal text that reads back as `value`: 0.25, 1.5, -0.75, 2.
std::string plainDecimal(float value) {
  char text[32];
  auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

}  // namespace

ScrollRange scrollRange(Knob knob) { return kRanges[static_cast<size_t>(knob)]; }

int standardPosition(Knob knob, Axis axis) {
  return kStandard[static_cast<size_t>(knob)][static_cast<size_t>(axis)];
}

// The products are taken in double precision and the result kept in single precision, as the
// demo's form code computes them.
float parameterAt(Knob knob, int position) {
  const double v = position;
  switch (knob) {
    case Knob::Amplitude:
      return static_cast<float>(v * 0.25 + 0.25);
    case Knob::Frequency:
      return static_cast<float>(v * 0.5 + 0.5);
    case Knob::Phase:
      return static_cast<float>(phaseDegrees(position) / 180.0 * static_cast<double>(kPi));
    case Knob::Offset:
      return static_cast<float>(v * 0.25 - 1);
  }
  return 0;
}

std::string labelAt(Knob knob, int position) {
  if (knob == Knob::Phase) return std::to_string(phaseDegrees(position));
  return plainDecimal(parameterAt(knob, position));
}

CurveControls::CurveControls() {
  for (Axis axis : {Axis::X, Axis::Y})
    for (Knob knob : kKnobs) setPosition(axis, knob, scrollRange(knob).minimum);
}

void CurveControls::setPosition(Axis axis, Knob knob, int position) {
  const ScrollRange range = scrollRange(knob);
  position = std::clamp(position, range.minimum, range.maximum);
  positions_[index(axis)][index(knob)] = position;
  const float value = parameterAt(knob, position);
  const size_t a = index(axis);
  switch (knob) {
    case Knob::Amplitude:
      parameters_.amplitude[a] = value;
      break;
    case Knob::Frequency:
      parameters_.frequency[a] = value;
      break;
    case Knob::Phase:
      parameters_.phase[a] = value;
      break;
    case Knob::Offset:
      parameters_.offset[a] = value;
      break;
  }
}

void CurveControls::restoreStandard() {
  for (Axis axis : {Axis::X, Axis::Y})
    for (Knob knob : kKnobs) setPosition(axis, knob, standardPosition(knob, axis));
}

}  // namespace circle
