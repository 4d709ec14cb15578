// The 2D hull and the least rectangles against exact brute force (ExactNumber): the hull against
// the vertices that a test of every pair of points finds, the rectangles against every hull edge's
// candidate, on random, grid, collinear, cocircular and few-ulps-apart sets.
#include "points/convex_hull2.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "points/least_rectangle.hpp"
#include "support/exact_candidates.hpp"
#include "support/exact_number.hpp"

namespace shapemeasure {
namespace {

using Points = std::vector<Point2>;

std::array<std::vector<double>, 2> Columns(const Points& points) {
  std::array<std::vector<double>, 2> columns;
  for (const auto& [x, y] : points) {
    columns[0].push_back(x);
    columns[1].push_back(y);
  }
  return columns;
}

PointColumns ViewOf(const std::array<std::vector<double>, 2>& columns) {
  return {Coordinates<1>(columns[0].data(), columns[0].size()),
          Coordinates<1>(columns[1].data(), columns[1].size())};
}

Result<Points> HullOf(const Points& points) {
  const auto columns = Columns(points);
  return ConvexHull2(ViewOf(columns));
}

ExactNumber E(double v) { return ExactNumber(v); }

int ExactOrient(const Point2& a, const Point2& b, const Point2& c) {
  return ((E(b[0]) - E(a[0])) * (E(c[1]) - E(a[1])) - (E(b[1]) - E(a[1])) * (E(c[0]) - E(a[0])))
      .sign();
}

// c on the closed segment [a, b], given that the three are collinear.
bool Between(const Point2& a, const Point2& b, const Point2& c) {
  for (std::size_t k = 0; k < 2; ++k)
    if (c[k] < std::min(a[k], b[k]) || c[k] > std::max(a[k], b[k])) return false;
  return true;
}

// The hull's vertices by brute force: a is a vertex when, for some other point b, every point
// lies left of or on the segment a → b.
Points BruteForceVertices(Points points) {
  for (auto& p : points) p = {p[0] + 0.0, p[1] + 0.0};
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  if (points.size() <= 2) return points;
  Points vertices;
  for (const auto& a : points)
    for (const auto& b : points) {
      if (a == b) continue;
      const bool edge = std::all_of(points.begin(), points.end(), [&](const Point2& c) {
        const int turn = ExactOrient(a, b, c);
        return turn > 0 || (turn == 0 && Between(a, b, c));
      });
      if (edge) {
        vertices.push_back(a);
        break;
      }
    }
  return vertices;
}

void ExpectExactHull(const Points& points) {
  const auto hull = HullOf(points);
  ASSERT_TRUE(hull);
  const Points& h = hull.value();
  auto sorted = h;
  std::sort(sorted.begin(), sorted.end());
  ASSERT_EQ(sorted, BruteForceVertices(points));
  if (h.size() < 2) return;
  EXPECT_EQ(h[0], sorted[0]);  // from the least point
  if (h.size() == 2) return;
  for (std::size_t i = 0; i < h.size(); ++i) {
    const Point2 &a = h[i], &b = h[(i + 1) % h.size()], &c = h[(i + 2) % h.size()];
    ASSERT_GT(ExactOrient(a, b, c), 0);  // strictly convex, counterclockwise
    for (const auto& p : points) ASSERT_GE(ExactOrient(a, b, p), 0);  // inside or on
  }
}

double Ulps(double v, int k) {
  for (; k > 0; --k) v = std::nextafter(v, HUGE_VAL);
  for (; k < 0; ++k) v = std::nextafter(v, -HUGE_VAL);
  return v;
}

// The families of sets the properties run on, each at several sizes and seeds.
Points MakeSet(int family, int n, std::mt19937_64& random) {
  std::uniform_real_distribution<double> unit(-1, 1);
  std::uniform_int_distribution<int> small(-4, 4), ulps(-3, 3);
  Points points;
  for (int k = 0; k < n; ++k) {
    switch (family) {
      case 0:  // random
        points.push_back({unit(random), unit(random)});
        break;
      case 1:  // a small grid, many collinear and repeated points
        points.push_back({double(small(random)), double(small(random))});
        break;
      case 2: {  // on one line, in random order, with repeats
        const double t = small(random);
        points.push_back({3 + 2 * t, -1 + 5 * t});
        break;
      }
      case 3: {  // the 12 integer points of the circle of radius 25, and points near it
        static const Point2 kOnCircle[] = {{7, 24},    {-7, 24},   {7, -24},  {-7, -24}, {24, 7},
                                           {-24, 7},   {24, -7},   {-24, -7}, {15, 20},  {-15, 20},
                                           {15, -20},  {-15, -20}, {20, 15},  {-20, 15}, {20, -15},
                                           {-20, -15}, {25, 0},    {-25, 0},  {0, 25},   {0, -25}};
        if (k % 2 == 0) {
          points.push_back(kOnCircle[std::uniform_int_distribution<int>(0, 19)(random)]);
        } else {
          const double angle = unit(random) * 3.14159;
          points.push_back({25 * std::cos(angle), 25 * std::sin(angle)});
        }
        break;
      }
      case 4:  // a few ulps around one point far from the origin
        points.push_back({Ulps(1e8 + 0.3, ulps(random)), Ulps(-7.1, ulps(random))});
        break;
      case 5: {  // a few ulps off a line through far points
        const double t = unit(random);
        points.push_back({Ulps(1e3 + 0.1 * t, ulps(random)), Ulps(2e3 + 0.3 * t, ulps(random))});
        break;
      }
      default: {  // every magnitude at once, subnormals included, often on an axis
        const auto any = [&] {
          const int exponent = std::uniform_int_distribution<int>(-1074, 1000)(random);
          return small(random) == 0 ? 0.0 : std::ldexp(unit(random), exponent);
        };
        points.push_back({any(), any()});
      }
    }
  }
  return points;
}

constexpr int kFamilies = 7;

TEST(ConvexHull2, IsTheExactHullOfEveryFamily) {
  std::mt19937_64 random(11);
  for (int family = 0; family < kFamilies; ++family)
    for (const int n : {1, 2, 3, 5, 12, 40})
      for (int trial = 0; trial < 12; ++trial) {
        SCOPED_TRACE("family " + std::to_string(family) + ", " + std::to_string(n) + " points");
        ExpectExactHull(MakeSet(family, n, random));
      }
}

struct HullCase {
  const char* name;
  Points points, hull;
};

class ConvexHull2Examples : public testing::TestWithParam<HullCase> {};

TEST_P(ConvexHull2Examples, GiveTheStatedVertices) {
  const auto hull = HullOf(GetParam().points);
  ASSERT_TRUE(hull);
  EXPECT_EQ(hull.value(), GetParam().hull);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConvexHull2Examples,
    testing::Values(
        HullCase{"NoPoint", {}, {}}, HullCase{"OnePoint", {{2, 3}}, {{2, 3}}},
        HullCase{"AllEqualWithSignedZeros", {{0, -0.0}, {-0.0, 0}, {0, 0}}, {{0, 0}}},
        HullCase{
            "CollinearGiveTheTwoEnds", {{2, 2}, {0, 0}, {3, 3}, {1, 1}, {3, 3}}, {{0, 0}, {3, 3}}},
        HullCase{"VerticalSegment", {{1, 5}, {1, -2}, {1, 0}}, {{1, -2}, {1, 5}}},
        HullCase{"SquareWithEdgeAndInnerPoints",
                 {{1, 1}, {2, 0}, {2, 2}, {0, 2}, {1, 0}, {0, 0}, {2, 1}, {1, 1}},
                 {{0, 0}, {2, 0}, {2, 2}, {0, 2}}},
        HullCase{"BeyondThePredicatesRange",
                 {{0x1p-1000, 0}, {0x1p-999, 0x1p-1000}, {0, 0x1p-999}, {0x1p-1000, 0x1p-1000}},
                 {{0, 0x1p-999}, {0x1p-1000, 0}, {0x1p-999, 0x1p-1000}}}),
    [](const testing::TestParamInfo<HullCase>& row) { return std::string(row.param.name); });

TEST(ConvexHull2, RefusesCoordinatesThatAreNotFinite) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (const Points& points : {Points{{0, 0}, {nan, 1}}, Points{{inf, 0}}, Points{{0, -inf}}}) {
    const auto hull = HullOf(points);
    ASSERT_FALSE(hull);
    EXPECT_EQ(hull.failure().message(), "not a finite coordinate.\n");
    const auto columns = Columns(points);
    const PointColumns view = ViewOf(columns);
    EXPECT_FALSE(FindLeastRectangle(view, RectangleMeasure::kArea));
  }
}

Points Integers(int family, int n, std::mt19937_64& random) {
  std::uniform_int_distribution<int> wide(-1000, 1000);
  if (family == 0) {
    Points points;
    for (int k = 0; k < n; ++k) points.push_back({double(wide(random)), double(wide(random))});
    return points;
  }
  Points points = MakeSet(family, 2 * n, random);
  std::erase_if(points, [](const Point2& p) { return p[0] != std::trunc(p[0]); });
  return points;
}

constexpr RectangleMeasure kMeasures[] = {RectangleMeasure::kArea, RectangleMeasure::kWidth};

// Integer coordinates, also times a power of two: the calipers choose exactly the first least
// edge.
TEST(LeastRectangle, ChoosesExactlyTheFirstLeastEdgeOnIntegers) {
  std::mt19937_64 random(12);
  for (const int family : {0, 1, 3})
    for (const int n : {3, 5, 12, 40, 200})
      for (int trial = 0; trial < 20; ++trial) {
        const auto integers = HullOf(Integers(family, n, random)).value();
        if (integers.size() < 3) continue;
        for (const double scale : {1.0, 0.5, 0x1p-140, 0x1p100}) {
          auto hull = integers;
          for (auto& [x, y] : hull) x *= scale, y *= scale;
          for (const auto measure : kMeasures)
            ASSERT_EQ(LeastEdge(hull, measure), LeastEdgeByExactComparison(hull, measure))
                << "family " << family << ", " << n << " points, scale " << scale;
        }
      }
}

// Any doubles: the chosen edge's exact measure is within the stated bound of the least, and every
// point lies in the rectangle up to the rounding of its projection.
TEST(LeastRectangle, StaysWithinItsBoundsOnEveryFamily) {
  std::mt19937_64 random(13);
  for (int family = 0; family < kFamilies; ++family)
    for (const int n : {2, 3, 5, 12, 40, 200})
      for (int trial = 0; trial < 10; ++trial) {
        SCOPED_TRACE("family " + std::to_string(family) + ", " + std::to_string(n) + " points");
        const Points points = MakeSet(family, n, random);
        const auto hull = HullOf(points).value();
        double largest = 0;
        for (const auto& [x, y] : hull) largest = std::max({largest, std::fabs(x), std::fabs(y)});
        const double d = 2 * largest, eps = 0x1p-53;
        const auto columns = Columns(points);
        const PointColumns view = ViewOf(columns);
        for (const auto measure : kMeasures) {
          if (hull.size() >= 3 && largest <= 1e100) {
            const double chosen =
                Approximate(ExactCandidateOf(hull, LeastEdge(hull, measure)), measure);
            const double least = Approximate(
                ExactCandidateOf(hull, LeastEdgeByExactComparison(hull, measure)), measure);
            const double bound =
                measure == RectangleMeasure::kWidth ? 64 * eps * d : 64 * eps * d * d;
            EXPECT_LE(chosen, least + bound);
          }
          const auto found = FindLeastRectangle(view, measure);
          ASSERT_TRUE(found);
          if (hull.size() < 2) {
            EXPECT_FALSE(found.value());
            continue;
          }
          const Rectangle r = *found.value();
          const auto sides = SidesOf(r);
          EXPECT_LE(sides[0], sides[1] * (1 + 8 * eps) + 8 * eps * d);  // short side first
          for (const auto& [x, y] : points) {
            const double tolerance = 4 * eps * (std::fabs(x) + std::fabs(y)) + 4 * 0x1p-1074;
            const double u = x * r.c + y * r.s, v = y * r.c - x * r.s;
            // A segment's width is 0, taken at its first end.
            const double across = tolerance + (hull.size() == 2 ? 4 * eps * d : 0);
            EXPECT_GE(u, r.umin - across);
            EXPECT_LE(u, r.umax + across);
            EXPECT_GE(v, r.vmin - tolerance);
            EXPECT_LE(v, r.vmax + tolerance);
          }
        }
      }
}

// The points of a turned rectangle (corners, points on its sides and inside) give it back.
TEST(LeastRectangle, GivesTurnedRectanglesThemselves) {
  std::mt19937_64 random(14);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int trial = 0; trial < 50; ++trial) {
    const double a = 1 + 9 * unit(random), b = a * (1.05 + 3 * unit(random));
    const double angle = 6.28 * unit(random), c = std::cos(angle), s = std::sin(angle);
    const double cx = 100 * unit(random), cy = -50 * unit(random);
    Points points;
    const auto at = [&](double u, double v) {
      points.push_back({cx + u * c - v * s, cy + u * s + v * c});
    };
    for (const auto [u, v] : {std::array<double, 2>{0, 0}, {a, 0}, {a, b}, {0, b}}) at(u, v);
    for (int k = 0; k < 30; ++k) at(a * unit(random), b * unit(random));
    for (int k = 0; k < 10; ++k) at(0, b * unit(random));
    const auto columns = Columns(points);
    const PointColumns view = ViewOf(columns);
    for (const auto measure : kMeasures) {
      const Rectangle r = FindLeastRectangle(view, measure).value().value();
      EXPECT_NEAR(SidesOf(r)[0], a, 1e-12);
      EXPECT_NEAR(SidesOf(r)[1], b, 1e-12);
      // The corners, as a set, are the rectangle's.
      for (const auto& corner : CornersOfRectangle(r)) {
        double nearest = HUGE_VAL;
        for (std::size_t k = 0; k < 4; ++k)
          nearest =
              std::min(nearest, std::hypot(corner[0] - points[k][0], corner[1] - points[k][1]));
        EXPECT_LT(nearest, 1e-11);
      }
    }
  }
}

// The triangle 3-4-5: every edge gives area 12, so the first edge (from the least point) wins;
// the least width, 2.4, lies across the hypotenuse. A segment has width 0 and its length.
TEST(LeastRectangle, TiesAndDegenerateSets) {
  const auto hull = HullOf({{0, 3}, {4, 0}, {0, 0}, {1, 1}}).value();
  ASSERT_EQ(hull, (Points{{0, 0}, {4, 0}, {0, 3}}));
  EXPECT_EQ(LeastEdge(hull, RectangleMeasure::kArea), 0u);
  EXPECT_EQ(LeastEdge(hull, RectangleMeasure::kWidth), 1u);
  const Rectangle area = RectangleOnEdge(hull, 0, RectangleMeasure::kArea);
  EXPECT_EQ(SidesOf(area), (std::array<double, 2>{3, 4}));
  const Rectangle width = RectangleOnEdge(hull, 1, RectangleMeasure::kWidth);
  EXPECT_NEAR(SidesOf(width)[0], 2.4, 1e-15);
  EXPECT_NEAR(SidesOf(width)[1], 5, 1e-15);

  const Points segment{{1, 1}, {4, 5}, {2.5, 3}};
  const auto columns = Columns(segment);
  const PointColumns view = ViewOf(columns);
  for (const auto measure : kMeasures) {
    const Rectangle r = FindLeastRectangle(view, measure).value().value();
    EXPECT_EQ(SidesOf(r)[0], 0);
    EXPECT_NEAR(SidesOf(r)[1], 5, 1e-15);
  }
}

}  // namespace
}  // namespace shapemeasure
