#include "points/least_rectangle.hpp"

#include <cmath>

#include "points/expansion.hpp"

namespace shapemeasure {

namespace {

constexpr double kExactIntegerBound = 0x1p25;

bool HasSmallIntegerCoordinates(const std::vector<Point2>& hull) {
  for (const auto& p : hull)
    for (const double v : p)
      if (!(std::fabs(v) <= kExactIntegerBound) || v != std::trunc(v)) return false;
  return true;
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

std::size_t LeastEdge(const std::vector<Point2>& hull, RectangleMeasure measure) {
  const std::size_t h = hull.size();
  const bool exact = HasSmallIntegerCoordinates(hull);
  const auto next = [h](std::size_t k) { return k + 1 == h ? 0 : k + 1; };
  std::size_t a = 1, r = 1, l = 1;
  std::size_t best = 0;
  Candidate bestCandidate{};
  for (std::size_t i = 0; i < h; ++i) {
    const Point2 p = hull[i], q = hull[next(i)];
    const double ex = q[0] - p[0], ey = q[1] - p[1];
    const auto cross = [&](std::size_t k) {
      return ex * (hull[k][1] - p[1]) - ey * (hull[k][0] - p[0]);
    };
    const auto dot = [&](std::size_t k) {
      return ex * (hull[k][0] - p[0]) + ey * (hull[k][1] - p[1]);
    };
    // Each caliper moves forward while the next vertex is strictly greater; h steps bound the
    // walk should rounding ever make the values fail to rise and fall once round the hull.
    if (i == 0) r = next(0);
    for (std::size_t steps = 0; steps < h && dot(next(r)) > dot(r); ++steps) r = next(r);
    if (i == 0) a = r;
    for (std::size_t steps = 0; steps < h && cross(next(a)) > cross(a); ++steps) a = next(a);
    if (i == 0) l = a;
    for (std::size_t steps = 0; steps < h && dot(next(l)) < dot(l); ++steps) l = next(l);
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
  const Point2 p = hull[i], q = hull[i + 1 == h ? 0 : i + 1];
  const double ex = q[0] - p[0], ey = q[1] - p[1];
  const double length = std::sqrt(ex * ex + ey * ey);
  const double tx = ex / length, ty = ey / length;
  // The frame (c, s) = n = (t_y, −t_x), unless the area's short side runs along the edge.
  double c = ty, s = -tx;
  if (measure == RectangleMeasure::kArea && h > 2) {
    double cross = 0, dotMin = HUGE_VAL, dotMax = -HUGE_VAL;
    for (const auto& v : hull) {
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
