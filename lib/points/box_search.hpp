// The oriented box of a 3D point list by angle search.
//
// A first search visits the directions D1(θ, φ) = (a·cos θ, a·sin θ, b), a = cos(φ − π/2),
// b = sin(φ − π/2), θ over a full turn in the outer loop and φ over a half turn in the inner loop,
// and keeps the one of greatest or least extent. A second search visits the directions
// D2(ψ) = cos ψ·u + sin ψ·v, ψ over a half turn, in the plane perpendicular to the first axis, and
// keeps another. The third axis d3 = d2 × d1 is not searched. Ties keep the earlier direction; the
// first direction of each search is kept whatever its extent.
//
// The axis order, three letters such as "lis", names the role of d1, d2 and d3 (long,
// intermediate, short). A search that fixes the long axis keeps the greatest extent, one that fixes
// the short axis the least; the intermediate axis, always fixed second, keeps what the first
// search kept.
//
// Every formula is evaluated in the order it is written here, products and sums left to right, in
// plain double arithmetic: the printed digits, and which of two nearly equal directions wins,
// depend on it.
//
// The extremes of each direction are those of ProjectPoints, bit for bit. When the coordinates
// allow (extreme_finder.hpp) they come from an ExtremeFinder, which touches only the few points
// that can hold them; otherwise from ProjectPoints itself.
#pragma once

#include <array>
#include <string_view>

#include "points/box.hpp"
#include "points/pointlist.hpp"
#include "points/pruning.hpp"
#include "points/sweep.hpp"

namespace shapemeasure {

// The widest sweep of the search, θ over a full turn: the bound a step is checked against
// (CheckAngleStep, sweep.hpp).
inline constexpr double kBoxSweepBound = kTwoPi;

struct BoxAxisOrder {
  bool firstKeepsGreatest;
  bool secondKeepsGreatest;
  std::array<int, 3>
      byRole;  // index (0, 1, 2 for d1, d2, d3) of the short, intermediate, long axis
};

constexpr BoxAxisOrder ParseBoxAxisOrder(std::string_view letters) {
  BoxAxisOrder order{};
  order.firstKeepsGreatest = letters[0] == 'l';
  order.secondKeepsGreatest = letters[1] == 'l' || (letters[1] == 'i' && letters[0] == 'l');
  for (int axis = 0; axis < 3; ++axis) {
    const char role = letters[static_cast<std::size_t>(axis)];
    order.byRole[role == 's' ? 0 : role == 'i' ? 1 : 2] = axis;
  }
  return order;
}

inline bool Improves(bool keepsGreatest, double extent, double kept) {
  return keepsGreatest ? extent > kept : extent < kept;
}

// Making the finder's lists costs about as much as a thousand one-pass loops over the points (less
// on most sets), so it is used when the searches visit 2000 directions or more (a step of about
// 5.7 degrees or less) and the set holds 64 points or more.
// Pruning::kAlways makes the finder whatever the step and the count.
// The points in either layout (PointView, pointlist.hpp); a PointList is taken as its columns.
Box SearchBox(const PointColumns& points, double step, const BoxAxisOrder& order,
              Pruning use = Pruning::kWhenWorthIt);
Box SearchBox(const PointRows<3>& points, double step, const BoxAxisOrder& order,
              Pruning use = Pruning::kWhenWorthIt);

}  // namespace shapemeasure
