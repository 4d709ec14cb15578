// projection_bounds — the limits within which the point tools' pruning filters (the 3D tools'
// extreme finder, the 2D tools' candidate filter) prove, despite rounding, that a point never
// holds an extreme projection, and the check of a set against them. Nothing to own and nothing that
// fails.
//
// Beyond kLargestCoordinate a filter answers nothing and its tool keeps the one-pass loop over all
// points, so a coordinate that is not finite or too large costs time, never a wrong answer.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <optional>

namespace shapemeasure {

namespace projection_bounds {

// The rounding unit of double: every operation's relative error is at most kUnit.
inline constexpr double kUnit = 0x1p-53;
// Products and squares of coordinate differences stay finite within this magnitude.
inline constexpr double kLargestCoordinate = 1e150;
// The 3D finder's absolute part of its slack, so that no test compares quantities small enough to
// underflow (its square is far above the smallest normal double). Sets this small are simply not
// pruned.
inline constexpr double kFinderAbsoluteSlack = 1e-140;
// The 2D filter's absolute part: it covers the error that underflow adds to an edge test (a few
// times 2^-1075) with room to spare.
inline constexpr double kFilterAbsoluteSlack = 1e-300;

// The greatest |coordinate| over the axes, or nothing when one is beyond kLargestCoordinate or
// NaN. A function of its own, so that the running greatest stays in a register: written inside a
// caller that hands a reference to it on, it went through memory at every point (2 ms of 45 for
// meshaxes_lis on the bench's 200k-point torus).
// An axis is any array of doubles read by index: a span, or Coordinates of either point layout.
template <class Axis>
std::optional<double> LargestMagnitude(std::initializer_list<Axis> axes) {
  double largest = 0;
  for (const Axis& axis : axes)
    for (std::size_t k = 0; k < axis.size(); ++k) {
      const double v = axis[k];
      if (!(std::fabs(v) <= kLargestCoordinate)) return std::nullopt;  // NaN fails too
      largest = std::max(largest, std::fabs(v));
    }
  return largest;
}

}  // namespace projection_bounds

}  // namespace shapemeasure
