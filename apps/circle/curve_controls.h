// The demo's eight scroll bars: amplitude, frequency, phase and offset of the x and the y
// oscillation, the parameters computed from their positions, and the texts of their labels.
#pragma once

#include <array>
#include <string>

#include "apps/circle/lissajous.h"

namespace circle {

enum class Knob { Amplitude, Frequency, Phase, Offset };
inline constexpr std::array<Knob, 4> kKnobs = {Knob::Amplitude, Knob::Frequency, Knob::Phase, Knob::Offset};

// The positions a scroll bar takes; its small step is 1.
struct ScrollRange {
  int minimum;
  int maximum;
  int largeStep;
};
ScrollRange scrollRange(Knob knob);

// The position "標準設定" and loading the form give the scroll bar of `knob` on `axis`.
int standardPosition(Knob knob, Axis axis);

// The parameter a scroll position stands for, in single precision, and its label text.
float parameterAt(Knob knob, int position);
std::string labelAt(Knob knob, int position);

// The scroll positions of both axes with the parameters computed from them. A position outside
// its range is taken as the nearest end, as a scroll bar does.
class CurveControls {
 public:
  CurveControls();

  int position(Axis axis, Knob knob) const { return positions_[index(axis)][index(knob)]; }
  // Moves a scroll bar and recomputes its parameter.
  void setPosition(Axis axis, Knob knob, int position);
  std::string label(Axis axis, Knob knob) const { return labelAt(knob, position(axis, knob)); }
  const CurveParameters& parameters() const { return parameters_; }

  // The standard settings: for each axis the amplitude, then frequency, phase and offset.
  void restoreStandard();

 private:
  static size_t index(Axis axis) { return static_cast<size_t>(axis); }
  static size_t index(Knob knob) { return static_cast<size_t>(knob); }

  std::array<std::array<int, 4>, 2> positions_{};
  CurveParameters parameters_{};
};

}  // namespace circle
