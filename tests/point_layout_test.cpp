// The searches read the points through PointView in two layouts: PointList's columns and the rows
// of an (n, D) array read in place. Both must give the same results bit for bit, on sets that send
// each search down its pruned paths (the finder's lists and blocks, the rectangle's candidates and
// cells, the farthest-pair grids) and its fallbacks (NaN, infinity, huge coordinates, ties).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "points/box_search.hpp"
#include "points/diameter_box.hpp"
#include "points/diameter_rectangle.hpp"
#include "points/extreme_finder.hpp"
#include "points/farthest_pair.hpp"
#include "points/rectangle_search.hpp"
#include "support/result_bits.hpp"

namespace shapemeasure {

namespace {

struct LayoutCase {
  std::string name;
  PointList columns;
  std::vector<double> rows;  // the same points, D doubles a row

  template <std::size_t D>
  PointRows<D> Rows() const {
    return RowsOf<D>(rows.data(), columns.size());
  }
};

LayoutCase Case(std::string name, int dimension, const std::vector<std::array<double, 3>>& points) {
  LayoutCase c{std::move(name), {}, {}};
  c.columns.dimension = dimension;
  for (const auto& p : points) {
    c.columns.x.push_back(p[0]);
    c.columns.y.push_back(p[1]);
    if (dimension == 3) c.columns.z.push_back(p[2]);
    c.rows.insert(c.rows.end(), p.begin(), p.begin() + dimension);
  }
  return c;
}

// Sets in 3D; the 2D sets are their x and y.
std::vector<LayoutCase> Cases(int dimension) {
  std::mt19937_64 random(20261218);
  std::normal_distribution<double> normal;
  std::vector<std::array<double, 3>> ball, shell, grid, ordered;
  for (int k = 0; k < 3000; ++k) ball.push_back({normal(random), normal(random), normal(random)});
  for (const auto& p : ball) {
    const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    shell.push_back({p[0] / r * 4, p[1] / r * 4 - 1, p[2] / r * 4 + 2});
  }
  for (int copy = 0; copy < 2; ++copy)  // ties between points and between directions
    for (int i = 0; i < 12; ++i)
      for (int j = 0; j < 10; ++j)
        for (int k = 0; k < 8; ++k) grid.push_back({i * 0.5, j * 0.5, k * 0.5 - 2});
  for (int k = 0; k < 4000; ++k) {  // points following a curve, as a mesh's vertices do
    const double t = k * 0.01;
    ordered.push_back({std::cos(t) * (3 + std::cos(7 * t)), std::sin(t) * (3 + std::cos(7 * t)),
                       std::sin(7 * t)});
  }
  std::vector<std::array<double, 3>> zeros = {{-0.0, 0.0, -0.0}, {0.0, -0.0, 0.0}};
  for (int k = 0; k < 80; ++k) zeros.push_back({k % 3 ? -0.0 : 0.0, k % 5 ? 0.0 : -0.0, -0.0});
  zeros.push_back({1, -0.0, 0.0});
  std::vector<std::array<double, 3>> notFinite = ball;
  notFinite.resize(500);
  notFinite[3][1] = std::numeric_limits<double>::infinity();
  notFinite[70][0] = std::nan("");
  std::vector<std::array<double, 3>> huge = ball;
  huge.resize(500);
  for (auto& p : huge)
    for (double& v : p) v *= 1e300;
  return {Case("ball", dimension, ball),          Case("shell", dimension, shell),
          Case("grid", dimension, grid),          Case("ordered", dimension, ordered),
          Case("signed zeros", dimension, zeros), Case("not finite", dimension, notFinite),
          Case("huge", dimension, huge),          Case("single", dimension, {{1.5, -2, 3}})};
}

// A result's bits, none for no result.
template <class Result>
ResultBits BitsOfAny(const std::optional<Result>& result) {
  return result ? BitsOf(*result) : ResultBits{};
}

void ExpectSamePair(const FarthestPair& a, const FarthestPair& b, const std::string& what) {
  EXPECT_EQ(a.found, b.found) << what;
  EXPECT_EQ(a.i, b.i) << what;
  EXPECT_EQ(a.j, b.j) << what;
  EXPECT_EQ(BitsOf(a.q), BitsOf(b.q)) << what;
}

TEST(PointLayouts, BoxSearchesGiveTheSameBitsFromRowsAsFromColumns) {
  for (const LayoutCase& c : Cases(3)) {
    const PointColumns columns(c.columns);
    const PointRows<3> rows = c.Rows<3>();
    for (const Pruning use : {Pruning::kAlways, Pruning::kWhenWorthIt})
      for (const double step : {0.05, 0.3})
        EXPECT_EQ(BitsOf(SearchBox(rows, step, ParseBoxAxisOrder("sil"), use)),
                  BitsOf(SearchBox(columns, step, ParseBoxAxisOrder("sil"), use)))
            << c.name << " " << step;
    EXPECT_EQ(BitsOfAny(FindDiameterBox(rows)), BitsOfAny(FindDiameterBox(columns))) << c.name;
    ExpectSamePair(FindFarthestPair(rows.x, rows.y, rows.z),
                   FindFarthestPair(columns.x, columns.y, columns.z), c.name);
    ExpectSamePair(FindFarthestPairAcross(rows.x, rows.y, rows.z, {0.6, 0, 0.8}),
                   FindFarthestPairAcross(columns.x, columns.y, columns.z, {0.6, 0, 0.8}),
                   c.name + ", across");
  }
}

// The finder on its own, along directions that no search asks for: the same lists or cone tree,
// so the same points looked at, and the same extremes.
TEST(PointLayouts, ExtremeFinderReadsRowsAsColumns) {
  using projection::ExtremeFinder;
  constexpr std::size_t kConeTree = 0;  // no levels: the cone tree, which a set this small never
                                        // gets otherwise
  std::mt19937_64 random(5);
  std::normal_distribution<double> normal;
  const auto make = [](const auto& points, std::size_t levels) {
    return levels == kConeTree ? ExtremeFinder::MakeConeTree(points)
                               : ExtremeFinder::Make(points, levels);
  };
  for (const LayoutCase& c : Cases(3)) {
    for (const std::size_t levels : {std::size_t{7}, std::size_t{10}, kConeTree}) {
      auto fromRows = make(c.Rows<3>(), levels);
      auto fromColumns = make(PointColumns(c.columns), levels);
      ASSERT_EQ(fromRows.has_value(), fromColumns.has_value()) << c.name;
      if (!fromRows) continue;
      EXPECT_EQ(fromRows->UsesBlocks(), fromColumns->UsesBlocks()) << c.name;
      for (int k = 0; k < 200; ++k) {
        const std::array<double, 3> d{normal(random), normal(random), normal(random)};
        const auto [rowsLeast, rowsGreatest] = fromRows->Along(d);
        const auto [columnsLeast, columnsGreatest] = fromColumns->Along(d);
        EXPECT_EQ(BitsOf(rowsLeast), BitsOf(columnsLeast)) << c.name;
        EXPECT_EQ(BitsOf(rowsGreatest), BitsOf(columnsGreatest)) << c.name;
        EXPECT_EQ(fromRows->Considered(d), fromColumns->Considered(d)) << c.name;
      }
    }
  }
}

TEST(PointLayouts, RectangleSearchesGiveTheSameBitsFromRowsAsFromColumns) {
  for (const LayoutCase& c : Cases(2)) {
    const PointColumns columns(c.columns);
    const PointRows<2> rows = c.Rows<2>();
    for (const Pruning use : {Pruning::kAlways, Pruning::kWhenWorthIt})
      for (const bool shortAxisFirst : {true, false})
        EXPECT_EQ(BitsOf(SearchRectangle(rows, 0.01, shortAxisFirst, use)),
                  BitsOf(SearchRectangle(columns, 0.01, shortAxisFirst, use)))
            << c.name;
    const auto rowCandidates = RectangleCandidates(rows);
    const auto columnCandidates = RectangleCandidates(columns);
    ASSERT_EQ(rowCandidates.has_value(), columnCandidates.has_value()) << c.name;
    if (rowCandidates) {
      EXPECT_EQ(rowCandidates->x, columnCandidates->x) << c.name;
      EXPECT_EQ(rowCandidates->y, columnCandidates->y) << c.name;
    }
    EXPECT_EQ(BitsOfAny(FindDiameterRectangle(rows)), BitsOfAny(FindDiameterRectangle(columns)))
        << c.name;
    ExpectSamePair(FindFarthestPair(rows.x, rows.y), FindFarthestPair(columns.x, columns.y),
                   c.name);
  }
}

}  // namespace

}  // namespace shapemeasure
