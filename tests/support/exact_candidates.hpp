// The least-rectangle candidates of a hull's edges computed without rounding, for the tests and
// the fuzz target that hold the calipers to a brute force over every edge: for edge i (from vertex
// i to the next) C is the greatest cross product of the edge with a vertex's offset (the width
// times the edge's length), S the span of the dot products (the extent along it times its length)
// and L the squared length, so that width = C / sqrt(L) and area = C·S / L.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

#include "exact_number.hpp"
#include "points/convex_hull2.hpp"
#include "points/least_rectangle.hpp"

namespace shapemeasure {

struct ExactCandidate {
  ExactNumber cross, span, length2;
};

inline ExactCandidate ExactCandidateOf(const std::vector<Point2>& hull, std::size_t i) {
  const auto e = [](double v) { return ExactNumber(v); };
  const Point2 p = hull[i], q = hull[(i + 1) % hull.size()];
  const ExactNumber ex = e(q[0]) - e(p[0]), ey = e(q[1]) - e(p[1]);
  ExactNumber cross, dotMin, dotMax;
  for (const auto& v : hull) {
    const ExactNumber dx = e(v[0]) - e(p[0]), dy = e(v[1]) - e(p[1]);
    const ExactNumber c = ex * dy - ey * dx, d = ex * dx + ey * dy;
    if (cross < c) cross = c;
    if (d < dotMin) dotMin = d;
    if (dotMax < d) dotMax = d;
  }
  return {cross, dotMax - dotMin, ex * ex + ey * ey};
}

// The sign of candidate a's measure minus b's.
inline int CompareExact(const ExactCandidate& a, const ExactCandidate& b,
                        RectangleMeasure measure) {
  if (measure == RectangleMeasure::kWidth)
    return Compare(a.cross * a.cross * b.length2, b.cross * b.cross * a.length2);
  return Compare(a.cross * a.span * b.length2, b.cross * b.span * a.length2);
}

// The measure in doubles, for the bound that the search in rounded arithmetic keeps.
inline double Approximate(const ExactCandidate& c, RectangleMeasure measure) {
  if (measure == RectangleMeasure::kWidth)
    return c.cross.ToDouble() / std::sqrt(c.length2.ToDouble());
  return c.cross.ToDouble() * c.span.ToDouble() / c.length2.ToDouble();
}

// The first edge of least measure, by exact comparison of every edge's candidate.
inline std::size_t LeastEdgeByExactComparison(const std::vector<Point2>& hull,
                                              RectangleMeasure measure) {
  std::size_t best = 0;
  ExactCandidate bestCandidate = ExactCandidateOf(hull, 0);
  for (std::size_t i = 1; i < hull.size(); ++i) {
    const auto candidate = ExactCandidateOf(hull, i);
    if (CompareExact(candidate, bestCandidate, measure) < 0) {
      best = i;
      bestCandidate = candidate;
    }
  }
  return best;
}

}  // namespace shapemeasure
