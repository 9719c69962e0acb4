// The scroll-bar model: labels, parameters, ranges and the standard settings.
#include "apps/circle/curve_controls.h"

#include <gtest/gtest.h>

namespace circle {
namespace {

TEST(CurveControls, LabelsArePlainDecimalsOrDegrees) {
  struct Case {
    Knob knob;
    int position;
    const char* label;
  };
  const Case cases[] = {
      {Knob::Amplitude, 0, "0.25"}, {Knob::Amplitude, 3, "1"},   {Knob::Amplitude, 7, "2"},
      {Knob::Frequency, 0, "0.5"},  {Knob::Frequency, 2, "1.5"}, {Knob::Frequency, 7, "4"},
      {Knob::Phase, 0, "-180"},     {Knob::Phase, 36, "0"},      {Knob::Phase, 71, "175"},
      {Knob::Offset, 0, "-1"},      {Knob::Offset, 1, "-0.75"},  {Knob::Offset, 4, "0"},
      {Knob::Offset, 8, "1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(labelAt(c.knob, c.position), c.label) << static_cast<int>(c.knob) << " at " << c.position;
}

TEST(CurveControls, ParametersFollowThePositions) {
  EXPECT_EQ(parameterAt(Knob::Amplitude, 5), 1.5f);
  EXPECT_EQ(parameterAt(Knob::Frequency, 3), 2.0f);
  EXPECT_EQ(parameterAt(Knob::Offset, 2), -0.5f);
  // Degrees to radians with the demo's single-precision pi.
  EXPECT_EQ(parameterAt(Knob::Phase, 36), 0.0f);
  EXPECT_EQ(parameterAt(Knob::Phase, 54), static_cast<float>(90 / 180.0 * static_cast<double>(kPi)));
  EXPECT_EQ(parameterAt(Knob::Phase, 0), -kPi);
}

TEST(CurveControls, PositionsStayInTheirRanges) {
  CurveControls controls;
  controls.setPosition(Axis::Y, Knob::Phase, 99);
  EXPECT_EQ(controls.position(Axis::Y, Knob::Phase), 71);
  EXPECT_EQ(controls.label(Axis::Y, Knob::Phase), "175");
  controls.setPosition(Axis::X, Knob::Offset, -3);
  EXPECT_EQ(controls.position(Axis::X, Knob::Offset), 0);
  EXPECT_EQ(controls.parameters().offset[0], -1.0f);
  EXPECT_EQ(scrollRange(Knob::Amplitude).largeStep, 4);
  EXPECT_EQ(scrollRange(Knob::Phase).largeStep, 2);
}

TEST(CurveControls, StandardSettingsRestoreAllEightScrollBars) {
  CurveControls controls;
  controls.restoreStandard();
  const CurveControls standard = controls;
  EXPECT_EQ(standard.parameters().amplitude, (std::array<float, 2>{1, 1}));
  EXPECT_EQ(standard.parameters().frequency, (std::array<float, 2>{1, 1}));
  EXPECT_EQ(standard.parameters().offset, (std::array<float, 2>{0, 0}));
  EXPECT_EQ(standard.label(Axis::X, Knob::Phase), "0");
  EXPECT_EQ(standard.label(Axis::Y, Knob::Phase), "90");

  for (Axis axis : {Axis::X, Axis::Y})
    for (Knob knob : kKnobs) controls.setPosition(axis, knob, standard.position(axis, knob) + 1);
  controls.restoreStandard();
  for (Axis axis : {Axis::X, Axis::Y}) {
    for (Knob knob : kKnobs) {
      EXPECT_EQ(controls.position(axis, knob), standardPosition(knob, axis));
      EXPECT_EQ(controls.label(axis, knob), standard.label(axis, knob));
    }
  }
  const CurveParameters& p = controls.parameters();
  EXPECT_EQ(p.amplitude, standard.parameters().amplitude);
  EXPECT_EQ(p.frequency, standard.parameters().frequency);
  EXPECT_EQ(p.phase, standard.parameters().phase);
  EXPECT_EQ(p.offset, standard.parameters().offset);
}

}  // namespace
}  // namespace circle
