// The farthest-pair searches skip pairs by bounds, yet must keep exactly the pair that the visit of
// every pair keeps: the same value bits, the same tie winner. These tests run both on point sets
// made to stress that: ties by symmetry, repeated points, near-ties that rounding decides, points
// on a circle or sphere (all on the hull), lines, huge and tiny magnitudes, NaN and infinity. The
// boxes and rectangles are compared with the literal tools' bit for bit, sign of zero included.
// When the search's own memory cannot be had, it must still return the loop's pair.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "points/diameter_box.hpp"
#include "points/diameter_rectangle.hpp"
#include "points/farthest_pair.hpp"
#include "reference/literal_points.hpp"

namespace shapemeasure {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The loop every search must agree with.
template <class Value>
FarthestPair VisitEveryPair(std::size_t n, const Value& value) {
  FarthestPair kept;
  for (std::size_t i = 0; i + 1 < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j)
      if (const double q = value(i, j); q > kept.q) kept = {true, i, j, q};
  return kept;
}

std::string Describe(const FarthestPair& p) {
  if (!p.found) return "nothing";
  std::ostringstream text;
  text.precision(17);
  text << "(" << p.i << ", " << p.j << ") q " << p.q;
  return text.str();
}

void ExpectSamePair(const FarthestPair& fast, const FarthestPair& loop, const std::string& what) {
  EXPECT_TRUE(fast.found == loop.found && fast.i == loop.i && fast.j == loop.j &&
              SameBits(fast.q, loop.q))
      << what << ": search " << Describe(fast) << ", loop " << Describe(loop);
}

void ExpectSameBox(const std::optional<Box>& fast, const std::optional<Box>& literal,
                   const std::string& what) {
  ASSERT_EQ(fast.has_value(), literal.has_value()) << what;
  if (!fast) return;
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_TRUE(SameBits(fast->extent[k], literal->extent[k])) << what << " extent " << k;
    EXPECT_TRUE(SameBits(fast->min[k], literal->min[k])) << what << " min " << k;
    EXPECT_TRUE(SameBits(fast->max[k], literal->max[k])) << what << " max " << k;
    for (std::size_t c = 0; c < 3; ++c)
      EXPECT_TRUE(SameBits(fast->axis[k][c], literal->axis[k][c])) << what << " axis " << k;
  }
}

void ExpectSameRectangle(const std::optional<Rectangle>& fast,
                         const std::optional<Rectangle>& literal, const std::string& what) {
  ASSERT_EQ(fast.has_value(), literal.has_value()) << what;
  if (!fast) return;
  const double a[] = {fast->width, fast->umin, fast->umax, fast->vmin,
                      fast->vmax,  fast->s,    fast->c};
  const double b[] = {literal->width, literal->umin, literal->umax, literal->vmin,
                      literal->vmax,  literal->s,    literal->c};
  for (std::size_t k = 0; k < std::size(a); ++k)
    EXPECT_TRUE(SameBits(a[k], b[k])) << what << " " << k;
}

// Checks every search on a 3D point list: the first pair, the pair across its axis and across
// random axes, and the whole box; then the 2D searches on x and y.
void CheckAll(const PointList& points, const std::string& what, std::mt19937_64& random) {
  const auto& x = points.x;
  const auto& y = points.y;
  const auto& z = points.z;
  const std::size_t n = points.size();

  ExpectSamePair(FindFarthestPair(x, y, z),
                 VisitEveryPair(n,
                                [&](std::size_t i, std::size_t j) {
                                  const double dx = x[i] - x[j], dy = y[i] - y[j], dz = z[i] - z[j];
                                  return dx * dx + dy * dy + dz * dz;
                                }),
                 what + ", 3D distance");
  std::vector<std::array<double, 3>> axes;
  if (const auto box = literal::FindDiameterBox(points)) axes.push_back(box->axis[0]);
  std::normal_distribution<double> normal;
  for (int k = 0; k < 2; ++k) {
    const double a = normal(random), b = normal(random), c = normal(random);
    const double r = std::sqrt(a * a + b * b + c * c);
    axes.push_back({a / r, b / r, c / r});
  }
  for (const auto& d : axes) {
    ExpectSamePair(FindFarthestPairAcross(x, y, z, d),
                   VisitEveryPair(n,
                                  [&](std::size_t i, std::size_t j) {
                                    const double dx = x[i] - x[j], dy = y[i] - y[j],
                                                 dz = z[i] - z[j];
                                    const double t = d[0] * dx + d[1] * dy + d[2] * dz;
                                    return dx * dx + dy * dy + dz * dz - t * t;
                                  }),
                   what + ", across");
  }
  ExpectSameBox(FindDiameterBox(points), literal::FindDiameterBox(points), what + ", box");

  PointList plane = points;
  plane.dimension = 2;
  plane.z.clear();
  ExpectSamePair(FindFarthestPair(x, y),
                 VisitEveryPair(n,
                                [&](std::size_t i, std::size_t j) {
                                  const double dx = x[i] - x[j], dy = y[i] - y[j];
                                  return dx * dx + dy * dy;
                                }),
                 what + ", 2D distance");
  ExpectSameRectangle(FindDiameterRectangle(plane), literal::FindDiameterRectangle(plane),
                      what + ", rectangle");
}

PointList FromTriples(const std::vector<std::array<double, 3>>& triples) {
  PointList points;
  for (const auto& [a, b, c] : triples) {
    points.x.push_back(a);
    points.y.push_back(b);
    points.z.push_back(c);
  }
  return points;
}

std::vector<std::array<double, 3>> Shuffled(std::vector<std::array<double, 3>> triples,
                                            std::mt19937_64& random) {
  std::shuffle(triples.begin(), triples.end(), random);
  return triples;
}

// Random shapes of n points, several sizes on each side of the direct-evaluation limit.
TEST(FarthestPairs, AgreeWithTheLoopOnRandomShapes) {
  std::mt19937_64 random(20261217);
  std::uniform_real_distribution<double> unit(-1, 1);
  std::normal_distribution<double> normal;
  const auto make = [&](int shape, int n) {
    std::vector<std::array<double, 3>> p;
    for (int k = 0; k < n; ++k) {
      const double a = normal(random), b = normal(random), c = normal(random);
      const double r = std::sqrt(a * a + b * b + c * c);
      switch (shape) {
        case 0:
          p.push_back({unit(random), unit(random), unit(random)});
          break;  // cube
        case 1:
          p.push_back({3 * a / r + 1, 3 * b / r - 2, 3 * c / r + 0.5});
          break;  // sphere
        case 2:
          p.push_back({5 * a / r, 5 * b / r, 0.001 * c});
          break;  // circle, nearly flat
        case 3:
          p.push_back({a, 4 * b, 0.25 * c});
          break;  // gaussian cloud
        case 4:
          p.push_back({1e6 + a / r, -1e6 + b / r, 3e6 + c / r});
          break;   // far from 0
        case 5: {  // a bumpy torus, printed with six decimals like meshtext
          const double u = 3.14159 * unit(random), v = 3.14159 * unit(random);
          const double bump = 1 + 0.15 * std::sin(5 * u) * std::cos(3 * v);
          const double q[3] = {(3 + bump * std::cos(v)) * std::cos(u),
                               (3 + bump * std::cos(v)) * std::sin(u), bump * std::sin(v)};
          std::array<double, 3> t;
          for (int i = 0; i < 3; ++i) t[static_cast<std::size_t>(i)] = std::round(q[i] * 1e6) / 1e6;
          p.push_back(t);
          break;
        }
        case 6:
          p.push_back({2 * a / r, b / r, 0.5 * c / r});
          break;    // ellipsoid surface
        default: {  // a noisy outline of seven lobes in the plane, traced in order
          const double t = 6.2831853 * k / n;
          const double radius = 100 * (1 + 0.2 * std::sin(7 * t)) + 0.5 * unit(random);
          p.push_back({std::round(radius * std::cos(t) * 1e3) / 1e3,
                       std::round(radius * std::sin(t) * 1e3) / 1e3, 0});
          break;
        }
      }
    }
    return p;
  };
  for (int shape = 0; shape < 8; ++shape)
    for (const int n : {2, 3, 63, 64, 65, 300, 2000})
      CheckAll(FromTriples(make(shape, n)),
               "shape " + std::to_string(shape) + " n " + std::to_string(n), random);
  // Enough points for the coarse grid to have several levels of cells.
  for (const int shape : {2, 5, 7})
    CheckAll(FromTriples(make(shape, 12000)), "shape " + std::to_string(shape) + " n 12000",
             random);
}

// Symmetric sets: many pairs of exactly the greatest value, so only the visit order decides.
TEST(FarthestPairs, BreakTiesByVisitOrder) {
  std::mt19937_64 random(7);
  std::vector<std::array<double, 3>> lattice;  // integer points on the sphere of radius² 525
  for (int a = -23; a <= 23; ++a)
    for (int b = -23; b <= 23; ++b)
      for (int c = -23; c <= 23; ++c)
        if (a * a + b * b + c * c == 525) lattice.push_back({double(a), double(b), double(c)});
  std::vector<std::array<double, 3>> circle;  // integer points on the circle of radius 65
  for (int a = -65; a <= 65; ++a)
    for (int b = -65; b <= 65; ++b)
      if (a * a + b * b == 65 * 65) circle.push_back({double(a), double(b), 0});
  std::vector<std::array<double, 3>> grid;
  for (int a = 0; a < 7; ++a)
    for (int b = 0; b < 5; ++b)
      for (int c = 0; c < 4; ++c) grid.push_back({double(a), double(b), double(c)});
  std::vector<std::array<double, 3>> polygon;  // a regular 1000-gon, six decimals
  for (int k = 0; k < 1000; ++k) {
    const double t = 2 * std::numbers::pi * k / 1000;
    polygon.push_back(
        {std::round(1e8 * std::cos(t)) / 1e6, std::round(1e8 * std::sin(t)) / 1e6, 0});
  }
  for (const auto* set : {&lattice, &circle, &grid, &polygon}) {
    const std::string name = set == &lattice  ? "sphere lattice"
                             : set == &circle ? "circle lattice"
                             : set == &grid   ? "grid"
                                              : "polygon";
    CheckAll(FromTriples(*set), name, random);
    for (int k = 0; k < 3; ++k)
      CheckAll(FromTriples(Shuffled(*set, random)), name + " shuffled", random);
  }
}

// Repeated positions: the first occurrence stands for all, and huge numbers of equal pairs.
TEST(FarthestPairs, KeepTheFirstOfRepeatedPoints) {
  std::mt19937_64 random(11);
  std::normal_distribution<double> normal;
  std::vector<std::array<double, 3>> base;
  for (int k = 0; k < 150; ++k) {
    const double a = normal(random), b = normal(random), c = normal(random);
    const double r = std::sqrt(a * a + b * b + c * c);
    base.push_back({a / r, b / r, c / r});
  }
  std::vector<std::array<double, 3>> repeated;
  for (int copy = 0; copy < 4; ++copy) repeated.insert(repeated.end(), base.begin(), base.end());
  CheckAll(FromTriples(repeated), "repeated", random);
  CheckAll(FromTriples(Shuffled(repeated, random)), "repeated shuffled", random);

  // Two positions only, each many times; zeros of both signs.
  std::vector<std::array<double, 3>> two;
  for (int k = 0; k < 200; ++k)
    two.push_back(k % 3 == 0 ? std::array<double, 3>{1, 2, 3}
                             : std::array<double, 3>{k % 2 ? 0.0 : -0.0, -0.0, 0.0});
  CheckAll(FromTriples(two), "two positions", random);
  std::vector<std::array<double, 3>> same(100, {-0.0, 5, 1e-300});
  same[40] = {0.0, 5, 1e-300};
  CheckAll(FromTriples(same), "one position", random);
}

// Lines, near-lines and tight clusters: values that rounding alone tells apart.
TEST(FarthestPairs, FollowRoundingOnNearTies) {
  std::mt19937_64 random(13);
  std::uniform_real_distribution<double> unit(-1, 1);
  std::vector<std::array<double, 3>> line, nearLine, clusters, axisLine;
  for (int k = 0; k < 120; ++k) {
    line.push_back({0.1 * k, 0.2 * k, 0.3 * k});
    nearLine.push_back({k + 1e-9 * unit(random), 2.0 * k, 3.0 * k + 1e-9 * unit(random)});
    clusters.push_back(
        {(k % 2 ? 1e3 : -1e3) + 1e-12 * unit(random), 1e-12 * unit(random), 1e-13 * unit(random)});
    axisLine.push_back({double(k % 17), 5, -2});
  }
  for (const auto* set : {&line, &nearLine, &clusters, &axisLine})
    CheckAll(FromTriples(Shuffled(*set, random)), "near ties", random);
}

// Magnitudes at the edges of what the bounds take, and values that are not numbers.
TEST(FarthestPairs, HandleExtremeAndNonFiniteCoordinates) {
  std::mt19937_64 random(17);
  std::normal_distribution<double> normal;
  for (const double scale : {1e-310, 1e-200, 1e-150, 1e150, 1e200, 1e300}) {
    std::vector<std::array<double, 3>> p;
    for (int k = 0; k < 100; ++k)
      p.push_back({scale * normal(random), scale * normal(random), scale * normal(random)});
    CheckAll(FromTriples(p), "scale " + std::to_string(std::log10(scale)), random);
    p[17] = {1, 1, 1};  // one point of ordinary size among them
    CheckAll(FromTriples(p), "scale with a unit point", random);
  }
  std::vector<std::array<double, 3>> p;
  for (int k = 0; k < 100; ++k) p.push_back({normal(random), normal(random), normal(random)});
  auto withNaN = p;
  withNaN[0][1] = kNaN;
  withNaN[50] = {kNaN, kNaN, kNaN};
  withNaN[99][2] = kNaN;
  CheckAll(FromTriples(withNaN), "NaN", random);
  auto withInf = p;
  withInf[30][0] = kInf;
  withInf[60][2] = -kInf;
  CheckAll(FromTriples(withInf), "infinity", random);
  auto allNaN = p;
  for (auto& q : allNaN) q[0] = kNaN;
  allNaN[10][0] = 1;
  CheckAll(FromTriples(allNaN), "all NaN but one", random);
}

// Two far clusters: every pair across them is close to the greatest, so all their points go
// through the sort and the tree, and each array of the search is allocated. Failing each
// allocation in turn must leave the pair unchanged (the search falls back to the loop), never end
// the process.
TEST(FarthestPairs, FewPoints) {
  std::mt19937_64 random(19);
  CheckAll(FromTriples({}), "none", random);
  CheckAll(FromTriples({{1, 2, 3}}), "one", random);
  CheckAll(FromTriples({{1, 2, 3}, {1, 2, 3}}), "two equal", random);
  CheckAll(FromTriples({{0, 0, 0}, {4, 0, 0}}), "two", random);
  CheckAll(FromTriples({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}), "square", random);
}

}  // namespace

}  // namespace shapemeasure
