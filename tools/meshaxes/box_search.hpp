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
#include <cmath>
#include <optional>
#include <span>
#include <string_view>

#include "box.hpp"
#include "extreme_finder.hpp"
#include "pointlist.hpp"
#include "pointtool.hpp"

struct BoxAxisOrder {
  bool firstKeepsGreatest;
  bool secondKeepsGreatest;
  std::array<int, 3> byRole;  // index (0, 1, 2 for d1, d2, d3) of the short, intermediate, long axis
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

// The search, with extremesOf(dx, dy, dz) giving the Extremes of a direction.
template <class ExtremesOf>
Box SearchBoxWith(double step, const BoxAxisOrder& order, ExtremesOf&& extremesOf) {
  const double halfStep = step * 0.5;
  Box box{};
  const auto keep = [&box](std::size_t axis, const Extremes& e, double dx, double dy, double dz) {
    box.extent[axis] = e.max - e.min;
    box.min[axis] = e.min;
    box.max[axis] = e.max;
    box.axis[axis] = {dx, dy, dz};
  };

  // First search, over the sphere twice over.
  double cosTheta1 = 0, sinTheta1 = 0, a1 = 0, b1 = 0;
  SweepAngles(step, kTwoPi, [&](double theta) {
    const double cosTheta = std::cos(theta);
    const double sinTheta = std::sin(theta);
    SweepAngles(step, kPi, [&](double phi) {
      const double a = std::cos(phi - kHalfPi);
      const double b = std::sin(phi - kHalfPi);
      const double dx = a * cosTheta;
      const double dy = a * sinTheta;
      const double dz = b;
      const Extremes e = extremesOf(dx, dy, dz);
      const double extent = e.max - e.min;
      if ((theta < halfStep && phi < halfStep) ||
          Improves(order.firstKeepsGreatest, extent, box.extent[0])) {
        keep(0, e, dx, dy, dz);
        cosTheta1 = cosTheta;
        sinTheta1 = sinTheta;
        a1 = a;
        b1 = b;
      }
    });
  });

  // Second search, in the plane spanned by u = (cos θ1·b1, sin θ1·b1, −a1) and
  // v = (−sin θ1, cos θ1, 0).
  double cosPsi2 = 0, sinPsi2 = 0;
  SweepAngles(step, kPi, [&](double psi) {
    const double cosPsi = std::cos(psi);
    const double sinPsi = std::sin(psi);
    const double dx = cosPsi * cosTheta1 * b1 - sinPsi * sinTheta1;
    const double dy = cosPsi * sinTheta1 * b1 + sinPsi * cosTheta1;
    const double dz = -cosPsi * a1;
    const Extremes e = extremesOf(dx, dy, dz);
    const double extent = e.max - e.min;
    if (psi < halfStep || Improves(order.secondKeepsGreatest, extent, box.extent[1])) {
      keep(1, e, dx, dy, dz);
      cosPsi2 = cosPsi;
      sinPsi2 = sinPsi;
    }
  });

  // Third axis, d3 = sin ψ2·u − cos ψ2·v.
  const double dx = sinPsi2 * cosTheta1 * b1 + cosPsi2 * sinTheta1;
  const double dy = sinPsi2 * sinTheta1 * b1 - cosPsi2 * cosTheta1;
  const double dz = -sinPsi2 * a1;
  keep(2, extremesOf(dx, dy, dz), dx, dy, dz);
  return box;
}

enum class FinderUse { kWhenWorthIt, kAlways };

// Making the finder's lists costs about as much as a thousand one-pass loops over the points (less
// on most sets), so it is used when the searches visit more directions than that (a step of about
// four degrees or less) and the set is not tiny.
inline Box SearchBox(const PointList& points, double step, const BoxAxisOrder& order,
                     FinderUse use = FinderUse::kWhenWorthIt) {
  const double directions = (kTwoPi / step + 1) * (kPi / step + 1);
  const bool worthIt = directions >= 2000 && points.size() >= 64;
  using Finder = projection::ExtremeFinder;
  std::optional<Finder> finder;
  if (use == FinderUse::kAlways || worthIt)
    finder = Finder::Make({std::span<const double>(points.x), std::span<const double>(points.y),
                           std::span<const double>(points.z)});
  if (finder) {
    return SearchBoxWith(step, order, [&](double dx, double dy, double dz) {
      const auto [least, greatest] = finder->Along({dx, dy, dz});
      return Extremes{least, greatest};
    });
  }
  return SearchBoxWith(step, order, [&](double dx, double dy, double dz) {
    return ProjectPoints(points, dx, dy, dz);
  });
}
