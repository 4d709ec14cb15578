#include "points/convex_hull2.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstddef>

#include "points/predicates.hpp"

namespace shapemeasure {

namespace {

// The power of two that brings every nonzero magnitude into the range of Orient2D's fast
// evaluation, 0 where none is needed or none can (the magnitudes spread too far).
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

// The hull of points, by the monotone chain; the points are taken by value and sorted.
std::vector<Point2> MonotoneChain(std::vector<Point2> sorted) {
  // Finite coordinates only (refused otherwise), so the comparison is a strict weak order.
  std::sort(sorted.begin(), sorted.end(), [](const Point2& a, const Point2& b) {
    return a[0] < b[0] || (a[0] == b[0] && a[1] < b[1]);
  });
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  if (sorted.size() <= 2) return sorted;
  // The lower chain from the least point to the greatest, then the upper one back, which shares
  // the greatest point and ends before the least.
  std::vector<Point2> hull;
  AppendChain(sorted.begin(), sorted.end(), hull, 0);
  const std::size_t lower = hull.size();
  AppendChain(sorted.rbegin() + 1, sorted.rend(), hull, lower - 1);
  hull.pop_back();
  return hull;
}

template <std::size_t Stride>
Result<std::vector<Point2>> ConvexHull2In(const PointView<Stride>& points) {
  const std::size_t n = points.size();
  double largest = 0, leastNonzero = HUGE_VAL;
  // The points extreme along eight directions (x, y, their sum and difference, both ways), chosen
  // by rounded values: any choice of input points spans a polygon inside the hull.
  std::array<std::size_t, 8> extreme{};
  std::array<double, 8> most;
  most.fill(-HUGE_VAL);
  for (std::size_t k = 0; k < n; ++k) {
    const double x = points.x[k], y = points.y[k];
    if (!std::isfinite(x) || !std::isfinite(y)) return Failure(Fault::kNotFiniteCoordinate);
    for (const double magnitude : {std::fabs(x), std::fabs(y)}) {
      largest = std::max(largest, magnitude);
      if (magnitude != 0) leastNonzero = std::min(leastNonzero, magnitude);
    }
    const double along[8] = {x, y, -x, -y, x + y, x - y, y - x, -x - y};
    for (std::size_t d = 0; d < 8; ++d)
      if (along[d] > most[d]) {
        most[d] = along[d];
        extreme[d] = k;
      }
  }
  const int scale = RangeScale(largest, leastNonzero);
  // Adding 0 turns -0 into +0, so that equal points are one whatever the sign of their zeros.
  const auto scaled = [&](std::size_t k) {
    return scale == 0
               ? Point2{points.x[k] + 0.0, points.y[k] + 0.0}
               : Point2{std::ldexp(points.x[k], scale) + 0.0, std::ldexp(points.y[k], scale) + 0.0};
  };

  // Akl and Toussaint's filter: a point strictly inside the polygon of the extreme points (strictly
  // left of each of its edges, by the exact test) is inside the hull and no vertex of it.
  std::vector<Point2> corners;
  if (n != 0)
    for (const std::size_t k : extreme) corners.push_back(scaled(k));
  const std::vector<Point2> polygon = MonotoneChain(corners);
  const auto strictlyInside = [&](const Point2& p) {
    if (polygon.size() < 3) return false;
    for (std::size_t i = 0; i < polygon.size(); ++i)
      if (Orient2D(polygon[i], polygon[i + 1 == polygon.size() ? 0 : i + 1], p) <= 0) return false;
    return true;
  };
  std::vector<Point2> kept;
  kept.reserve(n);
  for (std::size_t k = 0; k < n; ++k)
    if (const Point2 p = scaled(k); !strictlyInside(p)) kept.push_back(p);

  std::vector<Point2> hull = MonotoneChain(std::move(kept));
  if (scale != 0)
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
