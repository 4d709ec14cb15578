#include "points/convex_hull2.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>

#include "points/predicates.hpp"

namespace shapemeasure {

namespace {

// The power of two that brings every nonzero magnitude into Orient2D's range, 0 where none is
// needed or none can (the magnitudes spread too far).
int RangeScale(double largest, double leastNonzero) {
  if (largest == 0) return 0;
  const int high = std::ilogb(largest), low = std::ilogb(leastNonzero);
  // A magnitude of exponent e lies in [2^e, 2^(e+1)): within range after scaling by 2^k when
  // e + k + 1 <= 330 for the largest and e + k >= -250 for the least.
  const int most = std::ilogb(kPredicateMax) - 1 - high;
  const int least = std::ilogb(kPredicateMin) - low;
  if (least > most) return 0;
  return std::clamp(0, least, most);
}

// The chain of sorted, distinct points that turns strictly counterclockwise at every inner
// vertex, appended to hull from its current end.
template <class Iterator>
void AppendChain(Iterator first, Iterator last, std::vector<Point2>& hull, std::size_t floor) {
  for (auto p = first; p != last; ++p) {
    while (hull.size() >= floor + 2 && Orient2D(hull[hull.size() - 2], hull.back(), *p) <= 0)
      hull.pop_back();
    hull.push_back(*p);
  }
}

template <std::size_t Stride>
Result<std::vector<Point2>> ConvexHull2In(const PointView<Stride>& points) {
  const std::size_t n = points.size();
  double largest = 0, leastNonzero = HUGE_VAL;
  for (std::size_t k = 0; k < n; ++k)
    for (const double v : {points.x[k], points.y[k]}) {
      if (!std::isfinite(v)) return Error(kNotFiniteText);
      const double magnitude = std::fabs(v);
      largest = std::max(largest, magnitude);
      if (magnitude != 0) leastNonzero = std::min(leastNonzero, magnitude);
    }
  const int scale = RangeScale(largest, leastNonzero);

  // Adding 0 turns -0 into +0, so that equal points are one whatever the sign of their zeros.
  std::vector<Point2> sorted(n);
  for (std::size_t k = 0; k < n; ++k)
    sorted[k] = {std::ldexp(points.x[k], scale) + 0.0, std::ldexp(points.y[k], scale) + 0.0};
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());

  std::vector<Point2> hull;
  if (sorted.size() <= 2) {
    hull = sorted;
  } else {
    // The lower chain from the least point to the greatest, then the upper one back, which
    // shares the greatest point and ends before the least.
    AppendChain(sorted.begin(), sorted.end(), hull, 0);
    const std::size_t lower = hull.size();
    AppendChain(sorted.rbegin() + 1, sorted.rend(), hull, lower - 1);
    hull.pop_back();
  }
  for (auto& [x, y] : hull) {
    x = std::ldexp(x, -scale);
    y = std::ldexp(y, -scale);
  }
  return hull;
}

}  // namespace

Result<std::vector<Point2>> ConvexHull2(const PointColumns& points) {
  return ConvexHull2In(points);
}
Result<std::vector<Point2>> ConvexHull2(const PointRows<2>& points) {
  return ConvexHull2In(points);
}

}  // namespace shapemeasure
