// The hull outline: the worked examples, and random images checked against an independent hull.
#include "labels/hull.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "support/test_image.hpp"

namespace shapemeasure {

// Stands outside the unnamed namespace because gtest finds it by argument-dependent lookup, which
// would not look in there.
void PrintTo(const Vertex& v, std::ostream* os) { *os << '(' << v.x << ", " << v.y << ')'; }

namespace {

// Rows of '#' (label 1) and '.' (label 0).
TestImage Picture(const std::vector<std::string>& rows) {
  // The width comes from the first row, so all rows must be equally long; samples are appended row
  // by row from the top.
  TestImage image;
  image.height = static_cast<std::int32_t>(rows.size());
  image.width = static_cast<std::int32_t>(rows.empty() ? 0 : rows[0].size());
  for (const auto& row : rows)
    for (char c : row) image.samples.push_back(c == '#' ? 1 : 0);
  return image;
}

// One entry for each 16-bit value, so any sample can index the table; a label must lie within 0 to
// 65535.
std::vector<std::uint8_t> Select(std::initializer_list<int> labels) {
  std::vector<std::uint8_t> table(65536, 0);
  for (int label : labels) table[static_cast<std::size_t>(label)] = 1;
  return table;
}

// The vertices are pixel corners, not centres, and are compared in order: the start is the
// leftmost corner of the topmost row. The pixel in column 2, row 1 gives (2, 1), (2, 2), (3, 2),
// (3, 1).
struct HullCase {
  const char* name;
  std::vector<std::string> rows;
  std::vector<Vertex> vertices;
};

void PrintTo(const HullCase& c, std::ostream* os) { *os << c.name; }

class HullExamples : public testing::TestWithParam<HullCase> {};

TEST_P(HullExamples, GiveTheCornersOfTheHull) {
  const auto selected = Select({1});
  EXPECT_EQ(HullVertices(BuildHull(Picture(GetParam().rows), selected)), GetParam().vertices);
}

// GapInsideARow shows that a row counts from its first to its last selected pixel: columns 2 and 7
// give one outline from x = 2 to x = 8.
INSTANTIATE_TEST_SUITE_P(
    Table, HullExamples,
    testing::Values(
        HullCase{"SinglePixel", {"....", "..#.", "...."}, {{2, 1}, {2, 2}, {3, 2}, {3, 1}}},
        HullCase{"FullBlock", {"###", "###"}, {{0, 0}, {0, 2}, {3, 2}, {3, 0}}},
        HullCase{"GapInsideARow", {"..#....#.."}, {{2, 0}, {2, 1}, {8, 1}, {8, 0}}},
        HullCase{"ThreeRows",
                 {".##.", "####", ".#.."},
                 {{1, 0}, {0, 1}, {0, 2}, {1, 3}, {2, 3}, {4, 2}, {4, 1}, {3, 0}}},
        HullCase{"EmptyRowBetween",
                 {"...", ".#.", "...", "#.."},
                 {{1, 1}, {0, 3}, {0, 4}, {1, 4}, {2, 2}, {2, 1}}},
        HullCase{"NothingSelected", {"...", "..."}, {}},
        HullCase{"OneColumnManyRows", {".#", ".#", ".#", ".#"}, {{1, 0}, {1, 4}, {2, 4}, {2, 0}}}),
    [](const testing::TestParamInfo<HullCase>& row) { return row.param.name; });

// An independent hull: all corners of the selected squares, Andrew's monotone chain with collinear
// points dropped, turned to the outline's sense and starting point.
std::vector<Vertex> ReferenceHull(const TestImage& image,
                                  const std::vector<std::uint8_t>& selected) {
  std::vector<Vertex> points;
  for (std::int32_t i = 0; i < image.height; ++i)
    for (std::int32_t j = 0; j < image.width; ++j)
      if (selected[image.Row(i)[static_cast<std::size_t>(j)]])
        for (int dy = 0; dy <= 1; ++dy)
          for (int dx = 0; dx <= 1; ++dx) points.push_back({j + dx, i + dy});
  if (points.empty()) return {};
  // The chain needs the points by x, then y, and unique removes only neighbouring duplicates,
  // which arise where selected pixels share a corner.
  std::sort(points.begin(), points.end(),
            [](const Vertex& a, const Vertex& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  points.erase(std::unique(points.begin(), points.end()), points.end());
  // Positive for a turn in the positive sense and 0 for collinear points, so popping at <= 0 also
  // drops points along an edge: (0, 0), (1, 0), (2, 0) gives 1·0 - 0·2 = 0.
  auto cross = [](const Vertex& o, const Vertex& a, const Vertex& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  };
  // Room enough: the first pass keeps at most n points and the second adds at most n - 1.
  std::vector<Vertex> hull(2 * points.size());
  std::size_t k = 0;
  for (const auto& p : points) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], p) <= 0) --k;
    hull[k++] = p;
  }
  // Walks back from the last point but one. With lower = k + 1, the end of the first chain is
  // never popped, since it is the corner where both chains meet.
  for (std::size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
    hull[k++] = points[i];
  }
  // The second pass ends by pushing points[0] again, so the last entry is dropped; a single pixel
  // leaves k = 5 and four corners.
  hull.resize(k - 1);  // positive sense; the outline runs the other way
  std::reverse(hull.begin(), hull.end());
  // Smallest y, then smallest x, is where the outline starts, so the two vectors can be compared
  // element by element.
  const auto first = std::min_element(
      hull.begin(), hull.end(),
      [](const Vertex& a, const Vertex& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  std::rotate(hull.begin(), first, hull.end());
  return hull;
}

// Twice the signed area, with the last vertex joined to the first. The outline (0, 0), (0, 1), (1,
// 1), (1, 0) gives 0 - 1 - 1 + 0 = -2; an empty one gives 0.
std::int64_t Shoelace(const std::vector<Vertex>& v) {
  std::int64_t sum = 0;
  for (std::size_t k = 0; k < v.size(); ++k) {
    const Vertex& a = v[k];
    const Vertex& b = v[(k + 1) % v.size()];
    sum += a.x * b.y - b.x * a.y;
  }
  return sum;
}

TEST(HullProperty, RandomImagesMatchAnIndependentHull) {
  std::mt19937 random(20261217);
  for (int trial = 0; trial < 3000; ++trial) {
    TestImage image;
    image.width = static_cast<std::int32_t>(random() % 12 + 1);
    image.height = static_cast<std::int32_t>(random() % 12 + 1);
    const unsigned labels = random() % 4 + 1;
    for (std::int32_t k = 0; k < image.width * image.height; ++k)
      image.samples.push_back(static_cast<std::uint16_t>(random() % labels));
    std::vector<std::uint8_t> selected(65536, 0);
    // Label 0 may be selected too, and at times no label is, in which case both hulls must be
    // empty.
    for (unsigned label = 0; label < labels; ++label) selected[label] = random() % 2;

    const auto outline = HullVertices(BuildHull(image, selected));
    ASSERT_EQ(outline, ReferenceHull(image, selected)) << "trial " << trial;
    // An empty outline sums to 0 and would fail the strict comparison.
    if (!outline.empty()) {
      EXPECT_LT(Shoelace(outline), 0) << "trial " << trial;
    }
  }
}

}  // namespace

}  // namespace shapemeasure
