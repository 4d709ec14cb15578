// sweep — the angles an angle search visits, and the check of the step it visits them by.
//
// SweepAngles(step, bound, visit) calls visit(angle) for angle = 0, step, step + step, ... while
// the angle is below bound. The angle is accumulated by repeated addition, never computed as a
// multiple of the step: the rounding of the accumulation decides the last angle visited (with one
// degree: 6.28318530717954 below 2π, 3.1415926535897825 below π), and so the tie between the first
// and the last direction.
//
// CheckAngleStep(degrees, bound) gives the step in radians (degrees × 0.017453292519943295) where
// degrees is greater than zero and large enough that adding the step to the largest double below
// bound changes that angle: a smaller step would leave the sweep's angle stuck below its bound
// forever. Otherwise (zero, negative, NaN, too small) it fails with Fault::kBadAngleStep.
// bound is the widest sweep of the search the step is for: kBoxSweepBound (box_search.hpp) or
// kRectangleSweepBound (rectangle_search.hpp). The programs read their step argument as atof does
// and hand its value here (ParseAngleStep, pointtool.hpp); the module hands its float.
#pragma once

#include <numbers>

#include "core/error.hpp"

namespace shapemeasure {

inline constexpr double kRadiansPerDegree = 0.017453292519943295;
inline constexpr double kPi = std::numbers::pi;
inline constexpr double kHalfPi = std::numbers::pi / 2;
inline constexpr double kTwoPi = 2 * std::numbers::pi;

// One degree, the step when none is given.
inline constexpr double kDefaultStep = kRadiansPerDegree;

Result<double> CheckAngleStep(double degrees, double bound);

template <class Visit>
inline void SweepAngles(double step, double bound, Visit&& visit) {
  double angle = 0;
  do {
    visit(angle);
    angle = angle + step;
  } while (angle < bound);
}

}  // namespace shapemeasure
