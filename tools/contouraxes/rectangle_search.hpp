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

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "pointlist.hpp"
#include "pointtool.hpp"
#include "rectangle.hpp"

namespace rectangle_candidates {

// The rounding unit of double: every operation's relative error is at most kUnit.
inline constexpr double kUnit = 0x1p-53;
// Covers the error that underflow adds to a test (a few times 2^-1075) with room to spare.
inline constexpr double kAbsoluteSlack = 1e-300;
// Products of two coordinate differences stay finite within this magnitude.
inline constexpr double kLargestCoordinate = 1e150;

// Whether a whole disc lies strictly on the inner (left) side of the line through the edge from A
// to B, proven despite rounding. The exact outward normal is n = (B_y − A_y, A_x − B_x); the
// computed one is off by at most kUnit·size per component. The computed
// normal·(centre − A) + (|normal_x| + |normal_y|)·radius then errs from the exact bound on
// n·(y − A) over the disc by at most about 6·kUnit·Σ size_a·(|centre_a − A_a| + radius) plus
// underflow; 32 units and kAbsoluteSlack cover that and the rounding of the bound itself.
struct EdgeTest {
  double ax, ay, nx, ny, sx, sy;

  static std::optional<EdgeTest> Make(double ax, double ay, double bx, double by) {
    if (ax == bx && ay == by) return std::nullopt;  // no length: turns by no angle, left out
    const double ex = bx - ax, ey = by - ay;
    return EdgeTest{ax, ay, ey, -ex, std::fabs(ey), std::fabs(ex)};
  }

  bool Inside(double x, double y, double radius) const {
    const double wx = x - ax, wy = y - ay;
    const double along = nx * wx + ny * wy + (std::fabs(nx) + std::fabs(ny)) * radius;
    const double error = sx * (std::fabs(wx) + radius) + sy * (std::fabs(wy) + radius);
    return along < -(32 * kUnit * error + kAbsoluteSlack);
  }
};

}  // namespace rectangle_candidates

// The points that can hold an extreme u or v in some direction, in input order; nothing when that
// would be most of the points (every point lies on the hull of an outline; a coordinate is not
// finite or beyond kLargestCoordinate), for then the search is cheaper over all points.
//
// Let V be points of the set joined into a closed polygon. If a point y is strictly on the inner
// side of every edge of non-zero length, each such edge turns by a positive angle seen from y and
// the others by none; their sum is 2π times the winding number of the polygon around y, so that
// number is at least one, which is impossible outside the convex hull of V. So y lies in the
// hull, however rounding has bent the polygon. If a whole disc of radius m around a point P passes,
// then P·d ≤ max over V of V·d − m for every unit direction d, and with m above twice the rounding
// error of a projection, P's computed u and v are strictly inside those of V: P never holds an
// extreme, not even in a tie, and is dropped.
//
// The polygons join the points farthest along evenly spread directions, in turning order. Two
// rounds: 8 directions drop most of the inside of a filled shape for 8 products per point; 64
// directions, over what is left, most of the rest.
inline std::optional<PointList> RectangleCandidates(const PointList& points) {
  using rectangle_candidates::EdgeTest;
  double largest = 0;
  for (const auto* axis : {&points.x, &points.y})
    for (double v : *axis) {
      if (!(std::fabs(v) <= rectangle_candidates::kLargestCoordinate)) return std::nullopt;
      largest = std::max(largest, std::fabs(v));
    }
  // Two projections each err by at most 2 units of |x·c| + |y·s| ≤ √2·largest.
  const double margin =
      32 * rectangle_candidates::kUnit * largest + rectangle_candidates::kAbsoluteSlack;

  const auto n = static_cast<std::uint32_t>(points.size());
  // The edges of the polygon through the farthest of the points forEach visits along `count`
  // directions.
  const auto polygon = [&](std::uint32_t count, std::uint32_t first, const auto& forEach) {
    std::vector<std::array<double, 2>> direction(count);
    for (std::uint32_t j = 0; j < count; ++j)
      direction[j] = {std::cos(kTwoPi * j / count), std::sin(kTwoPi * j / count)};
    std::vector<std::uint32_t> vertex(count, first);  // any point will do; the farthest is best
    std::vector<double> best(count, -HUGE_VAL);
    forEach([&](std::uint32_t k) {
      for (std::uint32_t j = 0; j < count; ++j) {
        const double p = points.x[k] * direction[j][0] + points.y[k] * direction[j][1];
        if (p > best[j]) best[j] = p, vertex[j] = k;
      }
    });
    std::vector<EdgeTest> edges;
    for (std::uint32_t j = 0; j < count; ++j) {
      const std::uint32_t a = vertex[j], b = vertex[(j + 1) % count];
      if (auto edge = EdgeTest::Make(points.x[a], points.y[a], points.x[b], points.y[b]))
        edges.push_back(*edge);
    }
    return edges;
  };
  std::size_t lastFailed = 0;  // neighbouring points tend to fail on the same edge
  const auto outside = [&](const std::vector<EdgeTest>& edges, std::uint32_t k) {
    const double x = points.x[k], y = points.y[k];
    if (!edges[lastFailed].Inside(x, y, margin)) return true;
    for (std::size_t e = 0; e < edges.size(); ++e)
      if (!edges[e].Inside(x, y, margin)) return lastFailed = e, true;
    return false;
  };
  const auto allPoints = [&](const auto& visit) {
    for (std::uint32_t k = 0; k < n; ++k) visit(k);
  };

  // First round, over all points. It gives up as soon as most of them are outside (an outline,
  // whose points all lie on its hull), before that costs much memory.
  if (n < 3 * 8) return std::nullopt;
  const std::vector<EdgeTest> coarse = polygon(8, 0, allPoints);
  if (coarse.empty()) return std::nullopt;
  std::vector<std::uint32_t> kept;
  for (std::uint32_t k = 0; k < n; ++k) {
    if (!outside(coarse, k)) continue;
    if (kept.size() * 2 >= n) return std::nullopt;
    kept.push_back(k);
  }
  // Second round, over what is left. Never empty: no vertex lies inside its own polygon.
  if (kept.size() >= 3 * 64) {
    const std::vector<EdgeTest> fine = polygon(64, kept[0], [&](const auto& visit) {
      for (const std::uint32_t k : kept) visit(k);
    });
    if (!fine.empty()) {
      std::vector<std::uint32_t> finer;
      for (const std::uint32_t k : kept)
        if (outside(fine, k)) finer.push_back(k);
      kept = std::move(finer);
    }
  }
  if (kept.size() * 2 > points.size()) return std::nullopt;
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
  const std::optional<PointList> candidates = RectangleCandidates(points);
  const PointList& scanned = candidates ? *candidates : points;
  const double* x = scanned.x.data();
  const double* y = scanned.y.data();
  const std::size_t n = scanned.size();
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
