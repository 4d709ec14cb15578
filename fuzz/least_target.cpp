/*
 * Turns fuzz bytes into a small planar point set and checks the least-rectangle search on it. The
 * first byte picks the measure and whether coordinates are cut to small integers; the rest are raw
 * doubles. The checks then narrow step by step: refusal of non-finite input, presence of a
 * rectangle, the chosen hull edge against an exact comparison, and last that the rectangle holds
 * the input points.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_targets.hpp"
#include "points/convex_hull2.hpp"
#include "points/least_rectangle.hpp"
#include "support/exact_candidates.hpp"
#include "support/exact_number.hpp"

namespace shapemeasure {

namespace {

// At most this many points: the brute force compares every hull edge exactly.
constexpr std::size_t kMaxPoints = 24;

}  // namespace

void FuzzLeastRectangles(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  const RectangleMeasure measure =
      (data[0] & 1) != 0 ? RectangleMeasure::kWidth : RectangleMeasure::kArea;
  const bool integers = (data[0] & 2) != 0;
  // Whole points only, at 16 bytes each: 40 bytes after the first give 2 points, and the last 8
  // bytes are dropped.
  std::vector<double> rows(std::min((size - 1) / sizeof(double) / 2, kMaxPoints) * 2);
  if (rows.empty()) return;
  std::memcpy(rows.data(), data + 1, rows.size() * sizeof(double));
  // Small integers, many of them repeated and collinear, for the exact comparisons.
  if (integers)
    for (double& v : rows) v = std::isfinite(v) ? std::fmod(std::trunc(v), 64.0) : v;
  const std::size_t n = rows.size() / 2;
  PointList columns;
  columns.dimension = 2;
  bool finite = true;
  // With all coordinates zero, leastNonzero stays infinite and so passes the lower limit tested
  // below.
  double largest = 0, leastNonzero = HUGE_VAL;
  for (std::size_t k = 0; k < rows.size(); k += 2) {
    columns.x.push_back(rows[k]);
    columns.y.push_back(rows[k + 1]);
    for (const double v : {rows[k], rows[k + 1]}) {
      finite = finite && std::isfinite(v);
      if (std::isfinite(v) && v != 0) {
        largest = std::max(largest, std::fabs(v));
        leastNonzero = std::min(leastNonzero, std::fabs(v));
      }
    }
  }

  const auto found = FindLeastRectangle(PointColumns(columns), measure);
  const auto fromRows = FindLeastRectangle(RowsOf<2>(rows.data(), n), measure);
  CheckFuzzProperty(found.ok() == finite && fromRows.ok() == finite,
                    "the rectangles refuse exactly the sets with a coordinate not finite");
  if (!finite) {
    CheckFuzzProperty(found.failure().fault() == Fault::kNotFiniteCoordinate,
                      "a coordinate not finite is refused with its message");
    return;
  }
  const std::vector<Point2> hull = ConvexHull2(PointColumns(columns)).value();
  CheckFuzzProperty(found.value().has_value() == (hull.size() >= 2),
                    "a rectangle exactly when two points differ");
  if (hull.size() < 2) return;

  if (hull.size() >= 3) {
    const std::size_t chosen = LeastEdge(hull, measure);
    const std::size_t least = LeastEdgeByExactComparison(hull, measure);
    const ExactCandidate leastCandidate = ExactCandidateOf(hull, least);
    // Integers up to 2^25 in size differ by at most 2^26, and a sum of two products of such
    // differences is at most 2^53, still exact in a double, so the edge's very index can be
    // compared.
    const bool smallIntegers = std::all_of(hull.begin(), hull.end(), [](const Point2& p) {
      return std::fabs(p[0]) <= 0x1p25 && std::fabs(p[1]) <= 0x1p25 && p[0] == std::trunc(p[0]) &&
             p[1] == std::trunc(p[1]);
    });
    if (smallIntegers) {
      CheckFuzzProperty(chosen == least,
                        "on small integers the chosen edge is the first least one");
    } else if (largest <= 1e100 && leastNonzero >= 1e-100) {
      // Here rounding may pick another edge, so only its measure is compared. The slack grows with
      // d for a width and with d squared for an area; the magnitude limits keep such squares from
      // overflow and underflow.
      const double d = 2 * largest, eps = 0x1p-53;
      const double bound = measure == RectangleMeasure::kWidth ? 64 * eps * d : 64 * eps * d * d;
      CheckFuzzProperty(Approximate(ExactCandidateOf(hull, chosen), measure) <=
                            Approximate(leastCandidate, measure) + bound,
                        "the chosen edge's measure is within the bound of the least");
    }
  }
  if (largest <= 1e100) {
    const Rectangle r = *found.value();
    bool inside = true;
    for (std::size_t k = 0; k < n; ++k) {
      const double x = columns.x[k], y = columns.y[k];
      // The last term keeps the tolerance above zero where the relative one vanishes, as for a
      // point at the origin.
      const double tolerance = 4 * 0x1p-53 * (std::fabs(x) + std::fabs(y)) + 4 * 0x1p-1074;
      const double u = x * r.c + y * r.s, v = y * r.c - x * r.s;
      // A segment's width is 0, taken at its first end.
      const double across = tolerance + (hull.size() == 2 ? 8 * 0x1p-53 * largest : 0);
      inside = inside && u >= r.umin - across && u <= r.umax + across && v >= r.vmin - tolerance &&
               v <= r.vmax + tolerance;
    }
    CheckFuzzProperty(inside, "every point lies in the rectangle up to its projection's rounding");
  }
}

}  // namespace shapemeasure
