// The 3D hull against exact references: its corners are exactly the points outside the hull of
// the others, every point lies on or below every face, the faces close into a sphere, and on sets
// in general position the faces are exactly the triples with every other point below.
#include "points/convex_hull3.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <span>
#include <vector>

#include "points/predicates.hpp"
#include "support/exact_geometry.hpp"

namespace shapemeasure {
namespace {

struct Cloud {
  std::vector<double> x, y, z;
  void Add(double a, double b, double c) { x.push_back(a), y.push_back(b), z.push_back(c); }
  ExactP3 operator[](std::size_t k) const { return {x[k], y[k], z[k]}; }
  std::size_t size() const { return x.size(); }
  PointColumns view() const {
    return std::array<std::span<const double>, 3>{std::span(x), std::span(y), std::span(z)};
  }
};

ConvexHull3 HullOf(const Cloud& cloud) {
  auto hull = ConvexHull(cloud.view());
  EXPECT_TRUE(hull.ok());
  return hull.ok() ? hull.value() : ConvexHull3{};
}

// The distinct points that are not in the hull of the points at other places: the corners.
std::set<ExactP3> ExactCorners(const Cloud& cloud) {
  std::set<ExactP3> distinct;
  for (std::size_t k = 0; k < cloud.size(); ++k) distinct.insert(cloud[k]);
  std::set<ExactP3> corners;
  for (const ExactP3& p : distinct) {
    std::vector<ExactP3> others;
    for (const ExactP3& q : distinct)
      if (q != p) others.push_back(q);
    if (!ExactInHull(p, others)) corners.insert(p);
  }
  return corners;
}

std::set<ExactP3> CornersOf(const Cloud& cloud, const ConvexHull3& hull) {
  std::set<ExactP3> corners;
  for (const std::size_t k : hull.vertices) corners.insert(cloud[k]);
  EXPECT_EQ(corners.size(), hull.vertices.size()) << "a point given twice";
  return corners;
}

// Every point on or below every face, faces not flat, each edge of a face listed once with the
// face on its side, and vertices − edges + faces = 2 over the faces' corners.
void ExpectClosedHull(const Cloud& cloud, const ConvexHull3& hull, bool exactReference = true) {
  ASSERT_EQ(hull.dimension, 3);
  std::map<std::pair<std::size_t, std::size_t>, std::size_t> faceOfEdge;
  std::set<std::size_t> faceCorners;
  for (std::size_t f = 0; f < hull.faces.size(); ++f) {
    const auto& [a, b, c] = hull.faces[f];
    ASSERT_FALSE(ExactCollinear(cloud[a], cloud[b], cloud[c]));
    for (std::size_t k = 0; k < cloud.size(); ++k) {
      const int side = exactReference ? ExactOrient3(cloud[a], cloud[b], cloud[c], cloud[k])
                                      : (Orient3D(cloud[a], cloud[b], cloud[c], cloud[k]) > 0) -
                                            (Orient3D(cloud[a], cloud[b], cloud[c], cloud[k]) < 0);
      ASSERT_GE(side, 0) << "point " << k << " above face " << f;
    }
    for (std::size_t i = 0; i < 3; ++i) {
      faceCorners.insert(hull.faces[f][i]);
      ASSERT_TRUE(
          faceOfEdge.emplace(std::pair(hull.faces[f][i], hull.faces[f][(i + 1) % 3]), f).second);
    }
  }
  ASSERT_EQ(faceOfEdge.size(), 2 * hull.edges.size());
  for (const HullEdge& edge : hull.edges) {
    EXPECT_EQ(faceOfEdge.at({edge.from, edge.to}), edge.leftFace);
    EXPECT_EQ(faceOfEdge.at({edge.to, edge.from}), edge.rightFace);
  }
  EXPECT_EQ(faceCorners.size() + hull.faces.size(), hull.edges.size() + 2);
  for (const std::size_t v : hull.vertices) EXPECT_TRUE(faceCorners.count(v));
}

// The faces of a set in general position: the triples with every other point strictly below.
std::set<std::array<std::size_t, 3>> BruteForceFaces(const Cloud& cloud) {
  std::set<std::array<std::size_t, 3>> faces;
  const std::size_t n = cloud.size();
  for (std::size_t a = 0; a < n; ++a)
    for (std::size_t b = 0; b < n; ++b)
      for (std::size_t c = 0; c < n; ++c) {
        if (a >= b || a >= c || b == c) continue;  // each cycle once, from its least index
        bool below = true;
        for (std::size_t k = 0; k < n && below; ++k)
          if (k != a && k != b && k != c)
            below = ExactOrient3(cloud[a], cloud[b], cloud[c], cloud[k]) > 0;
        if (below) faces.insert({a, b, c});
      }
  return faces;
}

std::set<std::array<std::size_t, 3>> FacesOf(const ConvexHull3& hull) {
  std::set<std::array<std::size_t, 3>> faces;
  for (auto face : hull.faces) {
    std::rotate(face.begin(), std::min_element(face.begin(), face.end()), face.end());
    faces.insert(face);
  }
  return faces;
}

double Ulps(double v, int k) {
  for (; k > 0; --k) v = std::nextafter(v, HUGE_VAL);
  for (; k < 0; ++k) v = std::nextafter(v, -HUGE_VAL);
  return v;
}

TEST(ConvexHull3, RandomSetsHaveTheBruteForceFaces) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> coordinate(-1, 1);
  for (int trial = 0; trial < 200; ++trial) {
    Cloud cloud;
    const int n = 4 + trial % 9;
    for (int k = 0; k < n; ++k)
      cloud.Add(coordinate(random), coordinate(random), coordinate(random));
    const ConvexHull3 hull = HullOf(cloud);
    ExpectClosedHull(cloud, hull);
    EXPECT_EQ(FacesOf(hull), BruteForceFaces(cloud)) << "trial " << trial;
    EXPECT_EQ(CornersOf(cloud, hull), ExactCorners(cloud)) << "trial " << trial;
  }
}

// Small integers and points a few ulps apart: coplanar, collinear and repeated points galore.
TEST(ConvexHull3, DegenerateSetsHaveTheExactCorners) {
  std::mt19937_64 random(11);
  std::uniform_int_distribution<int> small(-2, 2);
  for (int trial = 0; trial < 300; ++trial) {
    Cloud cloud;
    const int n = 5 + trial % 8;
    const bool ulps = trial % 2 == 1;
    for (int k = 0; k < n; ++k) {
      const double a = small(random), b = small(random), c = small(random);
      if (ulps)
        cloud.Add(Ulps(1, static_cast<int>(a)), Ulps(-3, static_cast<int>(b)),
                  Ulps(0.1, static_cast<int>(c)));
      else
        cloud.Add(a, b, c);
    }
    auto result = ConvexHull(cloud.view());
    ASSERT_TRUE(result.ok());
    const ConvexHull3& hull = result.value();
    EXPECT_EQ(CornersOf(cloud, hull), ExactCorners(cloud)) << "trial " << trial;
    if (hull.dimension == 3) ExpectClosedHull(cloud, hull);
  }
}

TEST(ConvexHull3, CubeGridHasItsEightCorners) {
  Cloud cloud;
  std::vector<std::array<double, 3>> grid;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j)
      for (int k = 0; k < 5; ++k) grid.push_back({i * 0.1, j * 0.1, k * 0.1});
  std::shuffle(grid.begin(), grid.end(), std::mt19937_64(3));
  for (const auto& [a, b, c] : grid) cloud.Add(a, b, c);
  const ConvexHull3 hull = HullOf(cloud);
  ExpectClosedHull(cloud, hull);
  std::set<ExactP3> corners;
  for (const double a : {0.0, 0.4})
    for (const double b : {0.0, 0.4})
      for (const double c : {0.0, 0.4}) corners.insert({a, b, c});
  EXPECT_EQ(CornersOf(cloud, hull), corners);
}

// The integer points at distance 15 from the origin (x² + y² + z² = 225), moved off it by a
// power of two: all on one sphere, so all corners.
TEST(ConvexHull3, CosphericalPointsAreAllCorners) {
  Cloud cloud;
  for (int x = -15; x <= 15; ++x)
    for (int y = -15; y <= 15; ++y)
      for (int z = -15; z <= 15; ++z)
        if (x * x + y * y + z * z == 225) cloud.Add(x + 0.5, y * 0.25, z + 1024.0);
  ASSERT_GT(cloud.size(), 100u);
  const ConvexHull3 hull = HullOf(cloud);
  ExpectClosedHull(cloud, hull);
  EXPECT_EQ(hull.vertices.size(), cloud.size());
}

TEST(ConvexHull3, LargeCloudLiesInside) {
  std::mt19937_64 random(5);
  std::normal_distribution<double> coordinate(0, 1);
  Cloud cloud;
  for (int k = 0; k < 20000; ++k)
    cloud.Add(coordinate(random), coordinate(random), coordinate(random));
  const ConvexHull3 hull = HullOf(cloud);
  ExpectClosedHull(cloud, hull, /*exactReference=*/false);  // Orient3D's signs, tested on their own
  EXPECT_GT(hull.vertices.size(), 50u);
}

// Far from 1, where the orientations leave the predicates' fast range: the same corners, and a
// closed hull by the exact reference.
TEST(ConvexHull3, ScaleDoesNotChangeTheHull) {
  std::mt19937_64 random(9);
  std::uniform_int_distribution<int> small(-3, 3);
  for (int trial = 0; trial < 20; ++trial) {
    Cloud unit, huge, tiny;
    for (int k = 0; k < 12; ++k) {
      const double a = small(random), b = small(random), c = small(random);
      unit.Add(a, b, c);
      huge.Add(std::ldexp(a, 900), std::ldexp(b, 900), std::ldexp(c, 900));
      tiny.Add(std::ldexp(a, -1000), std::ldexp(b, -1000), std::ldexp(c, -1000));
    }
    const ConvexHull3 reference = HullOf(unit);
    for (const Cloud* scaled : {&huge, &tiny}) {
      const ConvexHull3 hull = HullOf(*scaled);
      EXPECT_EQ(hull.dimension, reference.dimension);
      EXPECT_EQ(hull.vertices, reference.vertices);
      if (hull.dimension == 3) ExpectClosedHull(*scaled, hull);
    }
  }
}

TEST(ConvexHull3, LowerDimensions) {
  Cloud equal;
  for (int k = 0; k < 4; ++k) equal.Add(1.5, -2, 0.1);
  const ConvexHull3 point = HullOf(equal);
  EXPECT_EQ(point.dimension, 0);
  EXPECT_EQ(point.vertices, std::vector<std::size_t>{0});

  Cloud line;  // along (1, 2, 3) with a repeated end
  for (const double t : {0.5, -1.0, 2.0, 0.0, 2.0, 1.0}) line.Add(t, 2 * t, 3 * t);
  const ConvexHull3 segment = HullOf(line);
  EXPECT_EQ(segment.dimension, 1);
  EXPECT_EQ(segment.vertices, (std::vector<std::size_t>{1, 2}));
  EXPECT_EQ(segment.edges.size(), 1u);

  // A 3 × 3 grid on a tilted plane, its points a few ulps off nothing: the four grid corners.
  Cloud plane;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) plane.Add(i, j, 0.5 * i + 0.25 * j);
  plane.Add(1, 1, 0.75);  // a repeated middle point
  const ConvexHull3 polygon = HullOf(plane);
  ASSERT_EQ(polygon.dimension, 2);
  EXPECT_EQ(CornersOf(plane, polygon), ExactCorners(plane));
  ASSERT_EQ(polygon.vertices.size(), 4u);
  ASSERT_EQ(polygon.edges.size(), 4u);
  // The cycle turns one way at every corner.
  const auto& v = polygon.vertices;
  const ExactV3 first = ExactCross(ExactDifference(plane[v[1]], plane[v[0]]),
                                   ExactDifference(plane[v[2]], plane[v[1]]));
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(polygon.edges[k].from, v[k]);
    const ExactV3 turn = ExactCross(ExactDifference(plane[v[(k + 1) % 4]], plane[v[k]]),
                                    ExactDifference(plane[v[(k + 2) % 4]], plane[v[(k + 1) % 4]]));
    EXPECT_GT(ExactDot(first, turn).sign(), 0);
  }
}

TEST(ConvexHull3, RefusesNonFiniteCoordinates) {
  for (const double bad : {NAN, INFINITY, -INFINITY}) {
    Cloud cloud;
    cloud.Add(0, 0, 0), cloud.Add(1, 0, 0), cloud.Add(0, 1, bad), cloud.Add(0, 0, 1);
    const auto hull = ConvexHull(cloud.view());
    ASSERT_FALSE(hull.ok());
    EXPECT_EQ(hull.failure().message(), "not a finite coordinate.\n");
  }
}

// Stopped at a vertex limit: the hull of the points taken, which holds its vertices only.
TEST(ConvexHull3, VertexLimitGivesAnInnerHull) {
  Cloud cloud;
  for (int k = 0; k < 200; ++k) {
    const double t = k * 0.1, s = k * 0.37;
    cloud.Add(std::cos(t) * std::sin(s), std::sin(t) * std::sin(s), std::cos(s));
  }
  const auto limited = ConvexHull(cloud.view(), 20);
  ASSERT_TRUE(limited.ok());
  EXPECT_FALSE(limited->complete);
  EXPECT_LE(limited->vertices.size(), 20u);
  Cloud taken;
  for (const std::size_t k : limited->vertices) taken.Add(cloud.x[k], cloud.y[k], cloud.z[k]);
  EXPECT_EQ(HullOf(taken).vertices.size(), limited->vertices.size());
  EXPECT_TRUE(HullOf(cloud).complete);
}

}  // namespace
}  // namespace shapemeasure
