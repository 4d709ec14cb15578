// The oriented rectangle of a 2D point list by angle search.
//
// Directions θ = 0, step, step + step, ... below π are tried in turn. In the frame of θ, with
// c = cos θ and s = sin θ, a point (x, y) has u = x·c + y·s and v = y·c − x·s; the frame is a
// rotation, so it keeps the turning sense of x towards y. Order "sl" keeps the direction whose
// u-extent is least (u becomes the short axis); order "ls" keeps the one whose v-extent is greatest
// (v becomes the long axis). Ties keep the earlier direction; θ = 0 is kept whatever its extent.
//
// Every formula is evaluated in the order written here, in plain double arithmetic.
//
// The loop runs over the points that can hold an extreme (RectangleCandidates), in input order: the
// others never reach a least or greatest value, not even in a tie, so the extremes and the point
// holding each (which decides the sign of a zero) are those of a loop over all points.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "extreme_finder.hpp"
#include "pointlist.hpp"
#include "pointtool.hpp"
#include "rectangle.hpp"

// The points that can hold an extreme u or v in some direction, in input order: all points, or
// fewer when the coordinates allow the interior test of extreme_finder.hpp. Two rounds: a polygon
// through the extremes along 8 directions drops most of the interior of a filled shape in a pass of
// 8 products per point; one through 64 directions, over what is left, most of the rest.
inline PointList RectangleCandidates(const PointList& points) {
  using Vector = std::array<double, 2>;
  const std::array<std::span<const double>, 2> coords{std::span<const double>(points.x),
                                                      std::span<const double>(points.y)};
  if (!projection::ProjectionTree<2>::Fits(coords)) return points;
  double largest = 0;
  for (const auto& axis : coords)
    for (double v : axis) largest = std::max(largest, std::fabs(v));
  if (!(largest <= projection::kLargestHullCoordinate)) return points;
  const double margin = 32 * projection::kUnit * largest + projection::kAbsoluteSlack;

  std::vector<std::uint32_t> kept(points.size());
  for (std::size_t k = 0; k < kept.size(); ++k) kept[k] = static_cast<std::uint32_t>(k);
  for (const std::uint32_t count : {8u, 64u}) {
    std::vector<Vector> direction(count);
    for (std::uint32_t j = 0; j < count; ++j)
      direction[j] = {std::cos(kTwoPi * j / count), std::sin(kTwoPi * j / count)};
    // Any point will do as a vertex; the greatest projection makes the polygon large.
    std::vector<std::uint32_t> vertex(count, kept[0]);
    std::vector<double> best(count, -HUGE_VAL);
    for (const std::uint32_t k : kept)
      for (std::uint32_t j = 0; j < count; ++j) {
        const double p = points.x[k] * direction[j][0] + points.y[k] * direction[j][1];
        if (p > best[j]) best[j] = p, vertex[j] = k;
      }
    std::vector<projection::FacetTest<2>> edges;
    for (std::uint32_t j = 0; j < count; ++j) {
      const std::uint32_t a = vertex[j], b = vertex[(j + 1) % count];
      if (auto edge = projection::MakeFacet<2>(
              {Vector{points.x[a], points.y[a]}, Vector{points.x[b], points.y[b]}}))
        edges.push_back(*edge);
    }
    if (edges.empty()) break;
    const Vector ball{margin, margin};
    std::size_t lastFailed = 0;
    std::vector<std::uint32_t> outside;
    for (const std::uint32_t k : kept) {
      const Vector p{points.x[k], points.y[k]};
      bool inside = edges[lastFailed].Inside(p, ball);
      for (std::size_t e = 0; inside && e < edges.size(); ++e)
        if (!edges[e].Inside(p, ball)) inside = false, lastFailed = e;
      if (!inside) outside.push_back(k);
    }
    if (outside.empty()) break;  // cannot happen: no vertex lies inside its own polygon
    kept = std::move(outside);
  }
  PointList candidates;
  candidates.dimension = 2;
  candidates.x.reserve(kept.size());
  candidates.y.reserve(kept.size());
  for (const std::uint32_t k : kept) {
    candidates.x.push_back(points.x[k]);
    candidates.y.push_back(points.y[k]);
  }
  return candidates;
}

inline Rectangle SearchRectangle(const PointList& points, double step, bool shortAxisFirst) {
  const PointList candidates = RectangleCandidates(points);
  const double* x = candidates.x.data();
  const double* y = candidates.y.data();
  const std::size_t n = candidates.size();
  Rectangle kept{};
  SweepAngles(step, kPi, [&](double theta) {
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    double umin = x[0] * c + y[0] * s;
    double umax = umin;
    double vmin = y[0] * c - x[0] * s;
    double vmax = vmin;
    for (std::size_t k = 1; k < n; ++k) {
      const double u = x[k] * c + y[k] * s;
      const double v = y[k] * c - x[k] * s;
      if (u < umin) umin = u;
      if (u > umax) umax = u;
      if (v < vmin) vmin = v;
      if (v > vmax) vmax = v;
    }
    const double width = shortAxisFirst ? umax - umin : vmax - vmin;
    const bool improves = shortAxisFirst ? width < kept.width : width > kept.width;
    if (theta < step / 2 || improves) kept = {width, umin, umax, vmin, vmax, s, c};
  });
  return kept;
}
