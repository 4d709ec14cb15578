#include "rectangle_search.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "pointtool.hpp"
#include "projection_bounds.hpp"

namespace {

using projection_bounds::kFilterAbsoluteSlack;
using projection_bounds::kUnit;
using projection_bounds::LargestMagnitude;

// Whether a whole disc lies strictly on the inner (left) side of the line through the edge from A
// to B, proven despite rounding. The exact outward normal is n = (B_y − A_y, A_x − B_x); the
// computed one is off by at most kUnit·size per component. The computed
// normal·(centre − A) + (|normal_x| + |normal_y|)·radius then errs from the exact bound on
// n·(y − A) over the disc by at most about 6·kUnit·Σ size_a·(|centre_a − A_a| + radius) plus
// underflow; 32 units and kFilterAbsoluteSlack cover that and the rounding of the bound itself.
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
    return along < -(32 * kUnit * error + kFilterAbsoluteSlack);
  }
};

// RectangleCandidates without its fallback: a failed allocation throws std::bad_alloc.
std::optional<PointList> FilterCandidates(const PointList& points) {
  // Too few points to pay for a filter, or too many for its 32-bit indices.
  if (points.size() < 3 * 8 || points.size() > std::numeric_limits<std::uint32_t>::max())
    return std::nullopt;
  const std::optional<double> largest = LargestMagnitude({points.x, points.y});
  if (!largest) return std::nullopt;
  // Two projections each err by at most 2 units of |x·c| + |y·s| ≤ √2·largest.
  const double margin = 32 * kUnit * *largest + kFilterAbsoluteSlack;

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

}  // namespace

std::optional<PointList> RectangleCandidates(const PointList& points) {
  try {
    return FilterCandidates(points);
  } catch (const std::bad_alloc&) {
    return std::nullopt;  // the search runs over all points, with the same result
  }
}

Rectangle SearchRectangle(const PointList& points, double step, bool shortAxisFirst) {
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
