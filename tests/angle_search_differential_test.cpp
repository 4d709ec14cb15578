// The angle searches against their literal algorithms, bit for bit: every extent, extreme and axis
// of the box or rectangle, the sign of zeros included, on inputs chosen to break a pruning that is
// not exact (ties, duplicates, signed zeros, grids, flat sets, extreme magnitudes, NaN and inf).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "points/box_search.hpp"
#include "points/extreme_finder.hpp"
#include "points/rectangle_search.hpp"
#include "reference/literal_points.hpp"
#include "support/result_bits.hpp"

namespace shapemeasure {

namespace {

std::uint64_t B(double v) { return BitsOf(v); }

struct PointSet {
  std::string name;
  PointList points;
};

PointList Make(int dimension, const std::vector<std::array<double, 3>>& p) {
  PointList list;
  list.dimension = dimension;
  for (const auto& q : p) {
    list.x.push_back(q[0]);
    list.y.push_back(q[1]);
    if (dimension == 3) list.z.push_back(q[2]);
  }
  return list;
}

// Point sets in 3D; the 2D sets are their x and y.
std::vector<PointSet> PointSets(int dimension) {
  std::mt19937_64 random(12345);
  std::uniform_real_distribution<double> uniform(-1, 1);
  std::normal_distribution<double> normal;
  std::vector<PointSet> sets;
  const auto add = [&](std::string name, std::vector<std::array<double, 3>> p) {
    sets.push_back({std::move(name), Make(dimension, p)});
  };
  const auto generate = [&](std::size_t n, const std::function<std::array<double, 3>()>& next) {
    std::vector<std::array<double, 3>> p;
    for (std::size_t k = 0; k < n; ++k) p.push_back(next());
    return p;
  };

  add("SinglePoint", {{1.5, -2, 3}});
  add("AllEqual", std::vector<std::array<double, 3>>(50, {0.1, 0.2, 0.3}));
  add("SignedZeros", {{0.0, -0.0, 0.0}, {-0.0, 0.0, -0.0}, {0.0, 0.0, 0.0}, {-0.0, -0.0, -0.0}});
  add("ZerosAroundOrigin", {{-0.0, -0.0, -0.0},
                            {1, 0, 0},
                            {-1, 0, 0},
                            {0, 1, 0},
                            {0, -1, 0},
                            {0, 0, 1},
                            {0, 0, -1},
                            {0.0, 0.0, 0.0}});
  const auto ball = [&] {
    std::array<double, 3> q;
    do q = {uniform(random), uniform(random), uniform(random)};
    while (q[0] * q[0] + q[1] * q[1] + q[2] * q[2] > 1);
    return q;
  };
  const auto sphere = [&] {
    std::array<double, 3> q{normal(random), normal(random), normal(random)};
    const double r = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
    return std::array<double, 3>{q[0] / r, q[1] / r, q[2] / r};
  };
  add("FilledBall", generate(2000, ball));
  add("Sphere", generate(1500, sphere));
  // Every vertex of a flat ring is on its hull, which no filter can drop. Vertices every half
  // degree tie in pairs along the directions between them (a quarter-degree step visits those),
  // and come in turning order once and shuffled once.
  {
    std::vector<std::array<double, 3>> ring;
    for (int k = 0; k < 720; ++k)
      ring.push_back({std::cos(k * kPi / 360) * 3, std::sin(k * kPi / 360) * 3, 0});
    add("OrderedRing", ring);
    std::shuffle(ring.begin(), ring.end(), random);
    add("ShuffledRing", ring);
    // Beside each vertex, points an ulp or two away: only the rounding of the projections tells
    // which holds an extreme.
    const std::size_t vertices = ring.size();
    for (std::size_t k = 0; k < vertices; ++k)
      for (const double toward : {HUGE_VAL, -HUGE_VAL})
        ring.push_back({std::nextafter(ring[k][0], toward),
                        std::nextafter(std::nextafter(ring[k][1], -toward), -toward), 0});
    add("RingWithNeighboursUlpsApart", ring);
  }
  add("ShiftedFarFromOrigin", generate(800, [&] {
        const auto q = ball();
        return std::array<double, 3>{q[0] + 1e6, q[1] - 3e6, q[2] * 1e-3 + 7e5};
      }));
  {
    std::vector<std::array<double, 3>> grid;
    for (int i = -3; i <= 3; ++i)
      for (int j = -2; j <= 2; ++j)
        for (int k = 0; k <= 4; ++k) grid.push_back({double(i), double(j), double(k)});
    add("IntegerGrid", grid);
    auto twice = grid;  // every point twice: ties everywhere
    twice.insert(twice.end(), grid.rbegin(), grid.rend());
    add("IntegerGridTwice", twice);
  }
  add("Collinear", generate(300, [&] {
        const double t = uniform(random);
        return std::array<double, 3>{2 * t + 1, -t, 3 * t};
      }));
  add("Coplanar", generate(600, [&] {
        const double s = uniform(random), t = uniform(random);
        return std::array<double, 3>{s, t, s - t};
      }));
  // A bumpy torus, ring after ring.
  const auto torus = [](int rings, int segments) {
    std::vector<std::array<double, 3>> points;
    for (int i = 0; i < rings; ++i)
      for (int j = 0; j < segments; ++j) {
        const double u = kTwoPi * i / rings, v = kTwoPi * j / segments;
        const double r = 0.3 * (1 + 0.1 * std::sin(7 * u) * std::sin(5 * v));
        points.push_back({(1 + r * std::cos(v)) * std::cos(u), (1 + r * std::cos(v)) * std::sin(u),
                          r * std::sin(v)});
      }
    return points;
  };
  add("BumpyTorus", torus(60, 30));
  // Points in an order that follows the shape, as a mesh lists its vertices: the finder splits
  // the coarse cells by blocks of consecutive points. A finely sampled torus, ring after ring, and
  // a grid with ties along the cells' edges and signed zeros, walked along its long side.
  {
    add("OrderedTorus", torus(96, 160));
    std::vector<std::array<double, 3>> grid;
    for (int i = -3; i <= 3; ++i)
      for (int j = -2; j <= 2; ++j)
        for (int k = -128; k <= 128; ++k) {
          const auto zero = [&](int c) { return c == 0 && (i + j + k) % 2 ? -0.0 : double(c); };
          grid.push_back({zero(k), zero(i), zero(j)});
        }
    add("OrderedGrid", grid);
  }
  add("Huge", generate(300, [&] {
        const auto q = ball();
        return std::array<double, 3>{q[0] * 1e300, q[1] * 1e300, q[2] * 1e299};
      }));
  add("LargeButFiltered", generate(300, [&] {
        const auto q = ball();
        return std::array<double, 3>{q[0] * 1e90, q[1] * 1e90, q[2] * 1e90};
      }));
  add("Tiny", generate(300, [&] {
        const auto q = ball();
        return std::array<double, 3>{q[0] * 1e-300, q[1] * 1e-300, q[2] * 1e-300};
      }));
  add("Subnormal", generate(300, [&] {
        const auto q = ball();
        const double d = std::numeric_limits<double>::denorm_min();
        return std::array<double, 3>{std::round(q[0] * 50) * d, std::round(q[1] * 50) * d,
                                     std::round(q[2] * 50) * d};
      }));
  {
    auto p = generate(200, ball);
    p[0] = {NAN, 0, 0};
    add("NaNFirst", p);
    p[0] = {0.5, 0.5, 0.5};
    p[100] = {0, NAN, 0};
    add("NaNLater", p);
    p[100] = {INFINITY, 0, 0};
    add("Infinity", p);
    p[100] = {0, 0, -INFINITY};
    add("NegativeInfinity", p);
  }
  return sets;
}

// The finder's own tests add a sphere dense enough, in random order, for the points sorted by
// direction to be split by blocks (too large for the literal box searches to run on it), and sets
// that stress the cone tree's bound: points exactly on a sphere, with each one twice and zeros of
// both signs, the faces of a cube (many equal projections), a sphere at the largest coordinates
// allowed, a set whose box's centre lies outside its hull, and two points.
std::vector<PointSet> FinderSets() {
  std::vector<PointSet> sets = PointSets(3);
  std::mt19937_64 random(99);
  std::normal_distribution<double> normal;
  std::vector<std::array<double, 3>> p;
  for (int k = 0; k < 20000; ++k) {
    const std::array<double, 3> q{normal(random), normal(random), normal(random)};
    const double r = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
    p.push_back({q[0] / r, q[1] / r, q[2] / r});
  }
  sets.push_back({"DenseSphere", Make(3, p)});
  for (auto& q : p) q = {q[0] * 9e149, q[1] * 9e149, q[2] * 9e149};
  sets.push_back({"SphereAtLargestCoordinates", Make(3, p)});
  p.clear();
  for (int x = -25; x <= 25; ++x)
    for (int y = -25; y <= 25; ++y)
      for (int z = -25; z <= 25; ++z)
        if (x * x + y * y + z * z == 625) {
          const auto signedZero = [](int v) { return v == 0 ? -0.0 : double(v); };
          p.push_back({double(x), double(y), double(z)});
          p.push_back({signedZero(x), signedZero(y), signedZero(z)});
        }
  std::shuffle(p.begin(), p.end(), random);
  sets.push_back({"ExactSphereTwice", Make(3, p)});
  p.clear();
  for (int x = -6; x <= 6; ++x)
    for (int y = -6; y <= 6; ++y)
      for (int z = -6; z <= 6; ++z)
        if (std::max({std::abs(x), std::abs(y), std::abs(z)}) == 6)
          p.push_back({double(x), double(y), double(z)});
  sets.push_back({"CubeFaces", Make(3, p)});
  p.clear();
  for (int k = 0; k <= 200; ++k)  // along three edges of a cube from its corner at the origin
    p.push_back(
        {k % 3 == 0 ? k / 200.0 : 0.0, k % 3 == 1 ? k / 200.0 : 0.0, k % 3 == 2 ? k / 200.0 : 0.0});
  sets.push_back({"CornerOutsideItsHull", Make(3, p)});
  sets.push_back({"TwoPoints", Make(3, {{1, -2, 0.5}, {-0.25, 3, 0}})});
  return sets;
}

class BoxSearchMatchesLiteral : public testing::TestWithParam<std::string> {};

TEST_P(BoxSearchMatchesLiteral, OnEveryPointSetAndStep) {
  const BoxAxisOrder order = ParseBoxAxisOrder(GetParam());
  for (const PointSet& set : PointSets(3)) {
    // The literal search is one pass per direction: fine steps only on small sets.
    std::vector<double> steps = {7, 45, 90, 360, 1000};
    if (set.points.size() <= 300) steps.push_back(3);
    if (set.points.size() <= 50) steps.push_back(1);
    for (double degrees : steps) {
      const double step = degrees * kRadiansPerDegree;
      const auto expected = BitsOf(literal::SearchBox(set.points, step, order));
      // With the finder whatever the count of points, and as the tools choose.
      EXPECT_EQ(BitsOf(SearchBox(set.points, step, order, Pruning::kAlways)), expected)
          << set.name << " step " << degrees;
      EXPECT_EQ(BitsOf(SearchBox(set.points, step, order)), expected)
          << set.name << " step " << degrees;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AxisOrders, BoxSearchMatchesLiteral,
                         testing::Values("lis", "sil", "lsi", "sli"),
                         [](const testing::TestParamInfo<std::string>& row) { return row.param; });

// Steps of 360/2^k degrees put directions on the cells' edges, down to the finest cells, where
// the cell a direction falls in is decided by rounding.
TEST(RectangleSearchMatchesLiteral, OnEveryPointSetAndStep) {
  for (const PointSet& set : PointSets(2))
    for (double degrees : {0.1, 0.25, 1.0, 2.8125, 5.625, 7.0, 45.0, 90.0, 180.0})
      for (bool shortAxisFirst : {true, false}) {
        const double step = degrees * kRadiansPerDegree;
        const auto expected = BitsOf(literal::SearchRectangle(set.points, step, shortAxisFirst));
        const std::string row =
            set.name + " step " + std::to_string(degrees) + (shortAxisFirst ? " sl" : " ls");
        // With the cells' lists whatever the count of points and the step, and as the tools choose.
        EXPECT_EQ(BitsOf(SearchRectangle(set.points, step, shortAxisFirst, Pruning::kAlways)),
                  expected)
            << row;
        EXPECT_EQ(BitsOf(SearchRectangle(set.points, step, shortAxisFirst)), expected) << row;
      }
}

// The finder of a set: with the levels of cells it chooses for the count of points (levels 0),
// with the levels given, which the tests run up to the deepest on small sets, or with the cone
// tree, which the tools take only for large sets.
constexpr std::size_t kConeTree = 1000;
std::optional<projection::ExtremeFinder> FinderOf(const PointList& points, std::size_t levels) {
  const std::array<std::span<const double>, 3> coords{std::span<const double>(points.x),
                                                      std::span<const double>(points.y),
                                                      std::span<const double>(points.z)};
  if (levels == kConeTree) return projection::ExtremeFinder::MakeConeTree(coords);
  if (levels == 0) return projection::ExtremeFinder::Make(coords);
  return projection::ExtremeFinder::Make(coords, levels);
}

constexpr std::size_t kLevelCounts[] = {0, 8, 10, kConeTree};

// The finder alone, direction by direction, against the one-pass loop: arbitrary directions (not
// only those of the searches), jumping around or moving in small steps.
TEST(ExtremeFinder, GivesTheOnePassExtremesForAnyDirection) {
  for (const std::size_t levels : kLevelCounts) {
    std::mt19937_64 random(7);
    std::normal_distribution<double> normal;
    for (const PointSet& set : FinderSets()) {
      auto finder = FinderOf(set.points, levels);
      if (!finder) continue;
      const std::string name = set.name + " levels " + std::to_string(levels);
      const auto [zeroLeast, zeroGreatest] = finder->Along({0.0, -0.0, 0.0});
      const Extremes zero = literal::ProjectPoints(set.points, 0.0, -0.0, 0.0);
      EXPECT_EQ(B(zeroLeast), B(zero.min)) << name;
      EXPECT_EQ(B(zeroGreatest), B(zero.max)) << name;
      std::array<double, 3> d{1, 0, 0};
      for (int k = 0; k < 400; ++k) {
        if (k % 50 == 0) {
          d = {normal(random), normal(random), normal(random)};
        } else {
          for (double& c : d) c += 0.01 * normal(random);
        }
        const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        const std::array<double, 3> unit{d[0] / length, d[1] / length, d[2] / length};
        const auto [least, greatest] = finder->Along(unit);
        const Extremes e = literal::ProjectPoints(set.points, unit[0], unit[1], unit[2]);
        ASSERT_EQ(B(least), B(e.min)) << name << " direction " << k;
        ASSERT_EQ(B(greatest), B(e.max)) << name << " direction " << k;
      }
    }
  }
}

// Directions on the edges between cells, down to the finest of every level count, and on the
// cube's diagonals, where the cell a direction falls in is decided by rounding: the lists of both
// sides must hold the extremes. The grid sets tie along exactly these directions.
TEST(ExtremeFinder, GivesTheOnePassExtremesOnCellEdges) {
  std::vector<std::array<double, 3>> directions;
  for (int axis = 0; axis < 3; ++axis)
    for (double sign : {1.0, -1.0})
      for (double denominator : {4.0, 64.0, 128.0, 512.0, 1024.0})
        for (double i :
             {0.0, 1.0, denominator / 2 - 1, denominator / 2, denominator - 1, denominator})
          for (double j : {0.0, 1.0, denominator / 2, denominator}) {
            std::array<double, 3> d{};
            d[static_cast<std::size_t>(axis)] = sign;
            d[static_cast<std::size_t>((axis + 1) % 3)] = -1 + 2 * i / denominator;
            d[static_cast<std::size_t>((axis + 2) % 3)] = -1 + 2 * j / denominator;
            const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            directions.push_back({d[0] / length, d[1] / length, d[2] / length});
          }
  for (const std::size_t levels : kLevelCounts)
    for (const PointSet& set : FinderSets()) {
      auto finder = FinderOf(set.points, levels);
      if (!finder) continue;
      for (const auto& d : directions) {
        const auto [least, greatest] = finder->Along(d);
        const Extremes e = literal::ProjectPoints(set.points, d[0], d[1], d[2]);
        ASSERT_EQ(B(least), B(e.min)) << set.name << " levels " << levels << " direction " << d[0]
                                      << " " << d[1] << " " << d[2];
        ASSERT_EQ(B(greatest), B(e.max)) << set.name << " levels " << levels << " direction "
                                         << d[0] << " " << d[1] << " " << d[2];
      }
    }
}

// The tests above cover the splits by blocks only if some sets use them: those whose input order
// follows their shape, and those in random order whose points lie on a shell around the centre
// (the shuffled rings, signed zeros along z and ties an ulp apart included), once sorted by
// direction. A filled ball in random order keeps the splits by points.
TEST(ExtremeFinder, SplitsByBlocksWhereConsecutivePointsLieClose) {
  const std::map<std::string, bool> usesBlocks{{"OrderedTorus", true},
                                               {"OrderedGrid", true},
                                               {"DenseSphere", true},
                                               {"RingWithNeighboursUlpsApart", true},
                                               {"FilledBall", false}};
  for (const PointSet& set : FinderSets()) {
    const auto expected = usesBlocks.find(set.name);
    if (expected == usesBlocks.end()) continue;
    auto finder = projection::ExtremeFinder::Make({std::span<const double>(set.points.x),
                                                   std::span<const double>(set.points.y),
                                                   std::span<const double>(set.points.z)});
    ASSERT_TRUE(finder) << set.name;
    EXPECT_EQ(finder->UsesBlocks(), expected->second) << set.name;
  }
}

TEST(ExtremeFinder, RefusesCoordinatesItCannotBound) {
  for (const PointSet& set : PointSets(3)) {
    const bool refused = !projection::ExtremeFinder::Make({std::span<const double>(set.points.x),
                                                           std::span<const double>(set.points.y),
                                                           std::span<const double>(set.points.z)});
    const bool expected = set.name == "NaNFirst" || set.name == "NaNLater" ||
                          set.name == "Infinity" || set.name == "NegativeInfinity" ||
                          set.name == "Huge";
    EXPECT_EQ(refused, expected) << set.name;
  }
}

// The pruning must actually work, or the searches would stay at full cost; deeper levels only
// shorten the lists. The cone tree is taken only for points on a shell.
TEST(ExtremeFinder, LooksAtFewPointsOfASmoothShape) {
  for (const PointSet& set : PointSets(3)) {
    if (set.name != "Sphere" && set.name != "FilledBall") continue;
    for (const std::size_t levels : kLevelCounts) {
      if (levels == kConeTree && set.name != "Sphere") continue;
      auto finder = FinderOf(set.points, levels);
      ASSERT_TRUE(finder);
      for (const auto& d : {std::array<double, 3>{1, 0, 0}, {0.6, -0.8, 0}, {0.48, 0.6, -0.64}})
        EXPECT_LT(finder->Considered(d) * 10, set.points.size()) << set.name << " " << levels;
    }
  }
  for (const PointSet& set : PointSets(2)) {
    if (set.name != "FilledBall") continue;
    const auto candidates = RectangleCandidates(set.points);
    ASSERT_TRUE(candidates);
    EXPECT_LT(candidates->size() * 4, set.points.size());
  }
}

}  // namespace

}  // namespace shapemeasure
