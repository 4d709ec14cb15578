/*
 * Finds three perpendicular axes for a point set by trying directions at a fixed angular step and
 * measuring the points' extent along them. Both public overloads lead to one template, which
 * decides where a direction's extremes come from and passes that choice to the search as a
 * callable. The search must run in order: the first sweep leaves the sines and cosines of its kept
 * direction, the second builds its plane from them, and the third axis follows from both.
 */
#include "points/box_search.hpp"

#include <cmath>
#include <cstddef>
#include <optional>

#include "points/extreme_finder.hpp"

namespace shapemeasure {

namespace {

// The search, with extremesOf(dx, dy, dz) giving the Extremes of a direction.
template <class ExtremesOf>
Box SearchBoxWith(double step, const BoxAxisOrder& order, ExtremesOf&& extremesOf) {
  const double halfStep = step * 0.5;
  Box box{};
  // Replaces a whole slot at once, so extent, limits and axis stay those of one direction.
  const auto keep = [&box](std::size_t axis, const Extremes& e, double dx, double dy, double dz) {
    box.extent[axis] = e.max - e.min;
    box.min[axis] = e.min;
    box.max[axis] = e.max;
    box.axis[axis] = {dx, dy, dz};
  };

  // First search, over the sphere twice over.
  double cosTheta1 = 0, sinTheta1 = 0, a1 = 0, b1 = 0;
  SweepAngles(step, kBoxSweepBound, [&](double theta) {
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
      // The half-step test picks out the first direction without comparing angles exactly. It must
      // be kept unconditionally: the extent starts at 0, and no extent is less than that, so a
      // search for the least would keep nothing.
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
    // With θ1 = φ1 = 0, a1 is about 0 and b1 is −1, so d1 is about (0, 0, −1) and this gives (−cos
    // ψ, sin ψ, 0), perpendicular to it.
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

// SearchBox in the layout of the points.
template <std::size_t Stride>
Box SearchBoxIn(const PointView<Stride>& points, double step, const BoxAxisOrder& order,
                Pruning use) {
  // Counts the first search only: a step of 1 degree gives about 361 · 181 = 65,341.
  const double directions = (kTwoPi / step + 1) * (kPi / step + 1);
  const bool worthIt = directions >= 2000 && points.size() >= 64;
  using Finder = projection::ExtremeFinder;
  std::optional<Finder> finder;
  if (use == Pruning::kAlways || worthIt)
    finder = Finder::Make(points, Finder::LevelsFor(directions, points.size()));
  // Empty when not worth making or when Make returned none, even under kAlways; the one-pass loop
  // then serves.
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

}  // namespace

Box SearchBox(const PointColumns& points, double step, const BoxAxisOrder& order, Pruning use) {
  return SearchBoxIn(points, step, order, use);
}

Box SearchBox(const PointRows<3>& points, double step, const BoxAxisOrder& order, Pruning use) {
  return SearchBoxIn(points, step, order, use);
}

}  // namespace shapemeasure
