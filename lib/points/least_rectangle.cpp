#include "points/least_rectangle.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>

#include "points/expansion.hpp"
#include "points/predicates.hpp"

namespace shapemeasure {

namespace {

// The exponent of the lowest set bit of a nonzero double: it is a multiple of 2 to that power.
int LowestBitExponent(double v) {
  int exponent = 0;
  const auto mantissa =
      static_cast<std::uint64_t>(std::ldexp(std::frexp(std::fabs(v), &exponent), 53));
  return exponent - 53 + std::countr_zero(mantissa);
}

// Whether the hull's coordinates are integers of magnitude at most 2^25 up to one power of two
// 2^k, -150 <= k <= 120: then differences, C, S and L are exact in doubles (multiples of 2^2k of at
// most 53 bits), and the products C·S·L of the comparisons are neither below 2^-900 nor above
// 2^880 when nonzero, so their expansions are exact too.
bool OnSmallGrid(const std::vector<Point2>& hull) {
  int grid = INT_MAX;
  double largest = 0;
  for (const auto& p : hull)
    for (const double v : p)
      if (v != 0) {
        grid = std::min(grid, LowestBitExponent(v));
        largest = std::max(largest, std::fabs(v));
      }
  if (largest == 0) return true;
  return grid >= -150 && grid <= 120 && largest <= std::ldexp(1.0, grid + 25);
}

// The hull scaled by a power of two towards a largest magnitude near 1, where it is far from it,
// so that the differences and products of the candidates neither overflow nor underflow. The
// scaling stops where the least nonzero magnitude would leave the normal doubles, so it is always
// exact and distinct vertices stay distinct.
std::vector<Point2> NearUnit(const std::vector<Point2>& hull) {
  double largest = 0, leastNonzero = HUGE_VAL;
  for (const auto& p : hull)
    for (const double v : p)
      if (v != 0) {
        largest = std::max(largest, std::fabs(v));
        leastNonzero = std::min(leastNonzero, std::fabs(v));
      }
  if (largest == 0 || (largest >= 0x1p-200 && largest <= 0x1p200)) return hull;
  int scale = -std::ilogb(largest);
  if (scale < 0) scale = std::min(0, std::max(scale, -1022 - std::ilogb(leastNonzero)));
  if (scale == 0) return hull;
  std::vector<Point2> scaled = hull;
  for (auto& [x, y] : scaled) {
    x = std::ldexp(x, scale);
    y = std::ldexp(y, scale);
  }
  return scaled;
}

// The edge vector q − p scaled by a power of two to a largest component in [1, 2), so that its
// squares neither overflow nor underflow whatever the edge's length: the candidates' ratios and
// the direction do not change (exactly so, the scaling being exact but for subnormal components
// of edges beyond 2^1000 or so in length).
std::array<double, 2> EdgeVector(const Point2& p, const Point2& q) {
  const double ex = q[0] - p[0], ey = q[1] - p[1];
  const double largest = std::max(std::fabs(ex), std::fabs(ey));
  if (largest == 0) return {0.0, 0.0};  // distinct vertices never give it
  const int scale = -std::ilogb(largest);
  return {std::ldexp(ex, scale), std::ldexp(ey, scale)};
}

struct Candidate {
  double cross, span, length2;  // C, S, L of the edge
};

// True when candidate a is strictly less than b by the measure.
bool Less(const Candidate& a, const Candidate& b, RectangleMeasure measure, bool exact) {
  if (measure == RectangleMeasure::kWidth) {
    if (exact)
      return expansion::CompareProducts(a.cross, a.cross, b.length2, b.cross, b.cross, a.length2) <
             0;
    return a.cross / std::sqrt(a.length2) < b.cross / std::sqrt(b.length2);
  }
  if (exact)
    return expansion::CompareProducts(a.cross, a.span, b.length2, b.cross, b.span, a.length2) < 0;
  return a.cross * a.span / a.length2 < b.cross * b.span / b.length2;
}

template <std::size_t Stride>
Result<std::optional<Rectangle>> FindLeastRectangleIn(const PointView<Stride>& points,
                                                      RectangleMeasure measure) {
  auto hull = ConvexHull2(points);
  if (!hull) return hull.failure();
  if (hull->size() < 2) return std::optional<Rectangle>();
  const std::size_t edge = hull->size() == 2 ? 0 : LeastEdge(hull.value(), measure);
  return std::optional<Rectangle>(RectangleOnEdge(hull.value(), edge, measure));
}

}  // namespace

std::size_t LeastEdge(const std::vector<Point2>& unscaled, RectangleMeasure measure) {
  const std::vector<Point2> hull = NearUnit(unscaled);
  const std::size_t h = hull.size();
  const bool exact = OnSmallGrid(hull);
  const auto next = [h](std::size_t k) { return k + 1 == h ? 0 : k + 1; };
  std::size_t a = 1, r = 1, l = 1;
  std::size_t best = 0;
  Candidate bestCandidate{};
  for (std::size_t i = 0; i < h; ++i) {
    const Point2 p = hull[i];
    const std::array<double, 2> edge = EdgeVector(p, hull[next(i)]);
    const double ex = edge[0], ey = edge[1];
    const auto cross = [&](std::size_t k) {
      return ex * (hull[k][1] - p[1]) - ey * (hull[k][0] - p[0]);
    };
    const auto dot = [&](std::size_t k) {
      return ex * (hull[k][0] - p[0]) + ey * (hull[k][1] - p[1]);
    };
    // Each caliper moves forward while the next vertex is strictly greater, decided exactly (the
    // sign of the edge product), so each stops at the first greatest value; h steps bound a walk.
    const Point2 q = hull[next(i)];
    const auto forward = [&](std::size_t k) { return EdgeAlong(p, q, hull[k], hull[next(k)]); };
    const auto outward = [&](std::size_t k) { return EdgeTurn(p, q, hull[k], hull[next(k)]); };
    for (std::size_t steps = 0; steps < h && forward(r) > 0; ++steps) r = next(r);
    if (i == 0) a = r;
    for (std::size_t steps = 0; steps < h && outward(a) > 0; ++steps) a = next(a);
    if (i == 0) l = a;
    for (std::size_t steps = 0; steps < h && forward(l) < 0; ++steps) l = next(l);
    const Candidate candidate{cross(a), dot(r) - dot(l), ex * ex + ey * ey};
    if (i == 0 || Less(candidate, bestCandidate, measure, exact)) {
      best = i;
      bestCandidate = candidate;
    }
  }
  return best;
}

Rectangle RectangleOnEdge(const std::vector<Point2>& hull, std::size_t i,
                          RectangleMeasure measure) {
  const std::size_t h = hull.size();
  // The direction and the choice of the short side from the hull near unit size.
  const std::vector<Point2> scaled = NearUnit(hull);
  const Point2 p = scaled[i];
  const std::array<double, 2> edge = EdgeVector(p, scaled[i + 1 == h ? 0 : i + 1]);
  const double ex = edge[0], ey = edge[1];
  const double length = std::sqrt(ex * ex + ey * ey);
  const double tx = ex / length, ty = ey / length;
  // The frame (c, s) = n = (t_y, −t_x), unless the area's short side runs along the edge.
  double c = ty, s = -tx;
  if (measure == RectangleMeasure::kArea && h > 2) {
    double cross = 0, dotMin = HUGE_VAL, dotMax = -HUGE_VAL;
    for (const auto& v : scaled) {
      cross = std::fmax(cross, ex * (v[1] - p[1]) - ey * (v[0] - p[0]));
      const double d = ex * (v[0] - p[0]) + ey * (v[1] - p[1]);
      dotMin = std::fmin(dotMin, d);
      dotMax = std::fmax(dotMax, d);
    }
    if (cross > dotMax - dotMin) {
      c = tx;
      s = ty;
    }
  }
  Rectangle rect{};
  rect.c = c;
  rect.s = s;
  rect.umin = rect.vmin = HUGE_VAL;
  rect.umax = rect.vmax = -HUGE_VAL;
  for (const auto& [x, y] : hull) {
    const double u = x * c + y * s, v = y * c - x * s;
    rect.umin = std::fmin(rect.umin, u);
    rect.umax = std::fmax(rect.umax, u);
    rect.vmin = std::fmin(rect.vmin, v);
    rect.vmax = std::fmax(rect.vmax, v);
  }
  // Collinear points: the segment's two ends project apart only by rounding.
  if (h == 2) rect.umax = rect.umin;
  rect.width = rect.umax - rect.umin;
  return rect;
}

Result<std::optional<Rectangle>> FindLeastRectangle(const PointColumns& points,
                                                    RectangleMeasure measure) {
  return FindLeastRectangleIn(points, measure);
}
Result<std::optional<Rectangle>> FindLeastRectangle(const PointRows<2>& points,
                                                    RectangleMeasure measure) {
  return FindLeastRectangleIn(points, measure);
}

}  // namespace shapemeasure
