// The least-volume box: against a brute force over every orientation of its characterisation
// (no pruning, long double), against the 0.25-degree angle search, on turned cuboids, and on
// degenerate sets; every point inside it.
#include "points/least_box.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <span>
#include <vector>

#include "points/box_search.hpp"
#include "points/convex_hull3.hpp"
#include "points/sweep.hpp"
#include "support/long_vector.hpp"

namespace shapemeasure {
namespace {

struct Cloud {
  std::vector<double> x, y, z;
  void Add(double a, double b, double c) { x.push_back(a), y.push_back(b), z.push_back(c); }
  std::size_t size() const { return x.size(); }
  PointColumns view() const {
    return std::array<std::span<const double>, 3>{std::span(x), std::span(y), std::span(z)};
  }
};

// The volume of the box on u1, u2 and u1 × u2 over all points, in long double.
long double VolumeOn(const Cloud& cloud, L3 u1, L3 u2) {
  if (!Normalize(u1, 1e-15L)) return INFINITY;
  u2 = Sub(u2, L3{u1[0] * Dot(u1, u2), u1[1] * Dot(u1, u2), u1[2] * Dot(u1, u2)});
  if (!Normalize(u2, 1e-15L)) return INFINITY;
  const std::array<L3, 3> axes = {u1, u2, Cross(u1, u2)};
  long double volume = 1;
  for (const L3& u : axes) {
    long double lo = INFINITY, hi = -INFINITY;
    for (std::size_t k = 0; k < cloud.size(); ++k) {
      const long double p = Dot(u, L3{cloud.x[k], cloud.y[k], cloud.z[k]});
      lo = std::min(lo, p), hi = std::max(hi, p);
    }
    volume *= hi - lo;
  }
  return volume;
}

// Every orientation that a hull face and an edge, two edges and a third, or three edges fix,
// whether or not the edges can touch the box there: a superset of the search's candidates.
long double BruteForceLeastVolume(const Cloud& cloud, const ConvexHull3& hull) {
  const auto at = [&](std::size_t k) { return L3{cloud.x[k], cloud.y[k], cloud.z[k]}; };
  std::vector<L3> d;
  for (const HullEdge& e : hull.edges) d.push_back(Sub(at(e.to), at(e.from)));
  long double best = INFINITY;
  const auto perpendicular = [&](const L3& u1) {
    for (const L3& e : d) best = std::min(best, VolumeOn(cloud, u1, Cross(u1, e)));
  };
  for (const auto& [a, b, c] : hull.faces)
    perpendicular(Cross(Sub(at(b), at(a)), Sub(at(c), at(a))));
  for (std::size_t i = 0; i < d.size(); ++i)
    for (std::size_t j = i + 1; j < d.size(); ++j) perpendicular(Cross(d[i], d[j]));
  // Three edges: u1 ⊥ d1 runs round a circle; u3 ∝ d2 − (u1·d2)·u1 ⊥ d3 is a quadratic form in
  // (cos θ, sin θ), solved here through tan θ.
  for (std::size_t i = 0; i < d.size(); ++i) {
    L3 a = Cross(d[i], std::fabs(d[i][0]) < std::fabs(d[i][1]) ? L3{1, 0, 0} : L3{0, 1, 0});
    Normalize(a, 1e-15L);
    L3 b = Cross(d[i], a);
    Normalize(b, 1e-15L);
    for (std::size_t j = 0; j < d.size(); ++j)
      for (std::size_t k = 0; k < d.size(); ++k) {
        if (i == j || j == k || i == k) continue;
        L3 d2 = d[j], d3 = d[k];
        Normalize(d2, 1e-15L), Normalize(d3, 1e-15L);
        const long double a2 = Dot(a, d2), b2 = Dot(b, d2), a3 = Dot(a, d3), b3 = Dot(b, d3);
        const long double g = Dot(d2, d3);
        // (g − a2·a3) + (−a2·b3 − a3·b2)·t + (g − b2·b3)·t² = 0, t = tan θ; and θ = π/2.
        const long double q0 = g - a2 * a3, q1 = -(a2 * b3 + a3 * b2), q2 = g - b2 * b3;
        std::vector<long double> thetas = {std::acos(-1.0L) / 2};
        if (std::fabs(q2) > 1e-18L) {
          const long double disc = q1 * q1 - 4 * q2 * q0;
          if (disc >= 0) {
            thetas.push_back(std::atan((-q1 + std::sqrt(disc)) / (2 * q2)));
            thetas.push_back(std::atan((-q1 - std::sqrt(disc)) / (2 * q2)));
          }
        } else if (std::fabs(q1) > 1e-18L) {
          thetas.push_back(std::atan(-q0 / q1));
        }
        for (const long double t : thetas) {
          const L3 u1 = {std::cos(t) * a[0] + std::sin(t) * b[0],
                         std::cos(t) * a[1] + std::sin(t) * b[1],
                         std::cos(t) * a[2] + std::sin(t) * b[2]};
          best = std::min(best, VolumeOn(cloud, u1, Cross(d2, u1)));
        }
      }
  }
  return best;
}

double VolumeOf(const Box& box) { return box.extent[0] * box.extent[1] * box.extent[2]; }

LeastVolumeBox Least(const Cloud& cloud, std::size_t limit = kExactHullVertices) {
  auto result = FindLeastVolumeBox(cloud.view(), limit);
  EXPECT_TRUE(result.ok() && result.value().has_value());
  return result.value().value();
}

// Every point within the box's projections (they are the points' own least and greatest, so no
// tolerance), extents ascending by role, d3 = d2 × d1 within rounding.
void ExpectWellFormed(const Cloud& cloud, const LeastVolumeBox& found) {
  const Box& box = found.box;
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& d = box.axis[i];
    EXPECT_NEAR(d[0] * d[0] + d[1] * d[1] + d[2] * d[2], 1, 1e-14);
    for (std::size_t k = 0; k < cloud.size(); ++k) {
      const double p = cloud.x[k] * d[0] + cloud.y[k] * d[1] + cloud.z[k] * d[2];
      const double slack = box.extent[i] == 0 ? 1e-12 * (1 + std::fabs(p)) : 0;
      ASSERT_GE(p, box.min[i] - slack) << "point " << k << " axis " << i;
      ASSERT_LE(p, box.max[i] + slack) << "point " << k << " axis " << i;
    }
  }
  const auto role = [&](std::size_t r) {
    return box.extent[static_cast<std::size_t>(found.byRole[r])];
  };
  EXPECT_LE(role(0), role(1));
  EXPECT_LE(role(1), role(2));
}

Cloud RandomCloud(std::mt19937_64& random, int n) {
  std::uniform_real_distribution<double> coordinate(-1, 1);
  Cloud cloud;
  for (int k = 0; k < n; ++k)
    cloud.Add(coordinate(random), 2 * coordinate(random), coordinate(random));
  return cloud;
}

TEST(LeastVolumeBox, MatchesTheBruteForceOverItsCandidates) {
  std::mt19937_64 random(21);
  for (int trial = 0; trial < 60; ++trial) {
    const Cloud cloud = RandomCloud(random, 5 + trial % 10);
    const LeastVolumeBox found = Least(cloud);
    ExpectWellFormed(cloud, found);
    EXPECT_TRUE(found.exact);
    const long double brute = BruteForceLeastVolume(cloud, ConvexHull(cloud.view()).value());
    EXPECT_NEAR(VolumeOf(found.box) / static_cast<double>(brute), 1, 1e-9) << "trial " << trial;
  }
}

// A rotation from three angles; the cuboid's points are its corners and points inside and on
// its faces, given in the turned frame with an offset.
Cloud TurnedCuboid(std::mt19937_64& random, std::array<double, 3> side, std::array<L3, 3>& axes) {
  std::uniform_real_distribution<double> unit(0, 1), angle(0, 6.283185307179586);
  const double a = angle(random), b = angle(random), c = angle(random);
  const L3 e1 = {std::cos(a) * std::cos(b), std::sin(a) * std::cos(b), std::sin(b)};
  L3 e2 = Cross(e1, L3{std::cos(c), std::sin(c), 0.3L});
  Normalize(e2, 1e-15L);
  axes = {e1, e2, Cross(e1, e2)};
  Cloud cloud;
  for (int k = 0; k < 300; ++k) {
    std::array<double, 3> t = {unit(random), unit(random), unit(random)};
    if (k < 8) t = {double(k & 1), double((k >> 1) & 1), double((k >> 2) & 1)};
    if (k % 2 == 1) {  // on a face
      const auto i = static_cast<std::size_t>(k % 3);
      t[i] = std::round(t[i]);
    }
    std::array<double, 3> p = {10, -3, 0.5};
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) p[j] += static_cast<double>(axes[i][j]) * side[i] * t[i];
    cloud.Add(p[0], p[1], p[2]);
  }
  return cloud;
}

TEST(LeastVolumeBox, TurnedCuboidGivesTheCuboid) {
  std::mt19937_64 random(4);
  for (const std::array<double, 3> side :
       {std::array<double, 3>{1, 2, 3}, {0.01, 1, 1.5}, {2, 2, 2}, {5, 0.5, 0.5}}) {
    std::array<L3, 3> axes;
    const Cloud cloud = TurnedCuboid(random, side, axes);
    const LeastVolumeBox found = Least(cloud);
    ExpectWellFormed(cloud, found);
    std::array<double, 3> sorted = side, extents = found.box.extent;
    std::sort(sorted.begin(), sorted.end());
    std::sort(extents.begin(), extents.end());
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(extents[i], sorted[i], 1e-12 * sorted[2]);
    // Each box axis is parallel to an axis of the cuboid (up to the order of equal sides).
    for (const auto& d : found.box.axis) {
      long double closest = 0;
      for (const L3& e : axes) closest = std::max(closest, std::fabs(Dot(e, L3{d[0], d[1], d[2]})));
      EXPECT_NEAR(static_cast<double>(closest), 1, 1e-12);
    }
  }
}

Cloud Torus(int n, double big, double small) {
  Cloud cloud;
  for (int k = 0; k < n; ++k) {
    const double u = k * 0.61803398874989485 * 6.283185307179586,
                 v = k * 0.0731 * 6.283185307179586;
    cloud.Add((big + small * std::cos(v)) * std::cos(u), (big + small * std::cos(v)) * std::sin(u),
              small * std::sin(v));
  }
  return cloud;
}

Cloud Ellipsoid(int n) {
  Cloud cloud;
  std::mt19937_64 random(8);
  std::normal_distribution<double> normal(0, 1);
  for (int k = 0; k < n; ++k) {
    double p[3] = {normal(random), normal(random), normal(random)};
    const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    // Turned a little so no axis of the ellipsoid is a coordinate axis.
    const double x = 3 * p[0] / r, y = 2 * p[1] / r, z = p[2] / r;
    cloud.Add(x * 0.8 + y * 0.6, -x * 0.6 + y * 0.8, z);
  }
  return cloud;
}

TEST(LeastVolumeBox, NeverLargerThanTheFineAngleSearch) {
  std::mt19937_64 random(12);
  std::array<L3, 3> axes;
  std::normal_distribution<double> normal(0, 1);
  Cloud gaussian;
  for (int k = 0; k < 500; ++k) gaussian.Add(normal(random), 0.5 * normal(random), normal(random));
  const std::vector<Cloud> shapes = {Torus(500, 3, 1), Ellipsoid(400), RandomCloud(random, 300),
                                     gaussian, TurnedCuboid(random, {1, 2, 3}, axes)};
  const double step = CheckAngleStep(0.25, kBoxSweepBound).value();
  for (std::size_t s = 0; s < shapes.size(); ++s) {
    const LeastVolumeBox found = Least(shapes[s]);
    ExpectWellFormed(shapes[s], found);
    const Box searched = SearchBox(shapes[s].view(), step, ParseBoxAxisOrder("sil"));
    EXPECT_LE(VolumeOf(found.box), VolumeOf(searched) * (1 + 1e-12)) << "shape " << s;
  }
}

// Beyond the exact search's reach (lowered here): the smaller of the search over the first
// vertices' hull and the angle search's box, never larger than the latter.
TEST(LeastVolumeBox, BeyondReachNeverLargerThanTheAngleSearch) {
  const double step = CheckAngleStep(0.25, kBoxSweepBound).value();
  for (const Cloud& cloud : {Ellipsoid(300), Torus(300, 2, 1)}) {
    const LeastVolumeBox found = Least(cloud, 12);
    EXPECT_FALSE(found.exact);
    ExpectWellFormed(cloud, found);
    const Box searched = SearchBox(cloud.view(), step, ParseBoxAxisOrder("sil"));
    EXPECT_LE(VolumeOf(found.box), VolumeOf(searched));
    EXPECT_GE(VolumeOf(found.box), VolumeOf(Least(cloud).box) * (1 - 1e-12));
  }
}

TEST(LeastVolumeBox, DegenerateSets) {
  Cloud equal;
  equal.Add(1, 2, 3), equal.Add(1, 2, 3);
  const auto none = FindLeastVolumeBox(equal.view());
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none.value().has_value());

  Cloud line;  // exactly collinear: every coordinate exact
  for (const double t : {0.5, -1.0, 2.5, 0.0}) line.Add(1 + t, 2 - 2 * t, 3 * t);
  const LeastVolumeBox segment = Least(line);
  ExpectWellFormed(line, segment);
  EXPECT_EQ(segment.box.extent[0], 0);
  EXPECT_EQ(segment.box.extent[1], 0);
  EXPECT_NEAR(segment.box.extent[2], 3.5 * std::sqrt(14.0), 1e-13);

  // Collinear only to rounding: exactly a thin triangle, whose normal the rounding may lose.
  Cloud nearLine;
  for (const double t : {0.3, -1.0, 2.5, 0.0}) nearLine.Add(1 + t, 2 - 2 * t, 3 * t);
  const LeastVolumeBox thin = Least(nearLine);
  ExpectWellFormed(nearLine, thin);
  EXPECT_LT(VolumeOf(thin.box), 1e-12);

  // A 3 × 1.5 rectangle on the perpendicular sides (2, 2, 1) and (−0.5, 1, −1), with points inside
  // it: exactly coplanar, so the rectangle, flat.
  Cloud plane;
  for (const auto& [u, v] : std::vector<std::pair<double, double>>{
           {0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5, 0.5}, {0.25, 0.75}, {0.5, 1}})
    plane.Add(5 + 2 * u - 0.5 * v, -1 + 2 * u + v, 1 * u - v);
  const LeastVolumeBox rectangle = Least(plane);
  ExpectWellFormed(plane, rectangle);
  std::array<double, 3> extents = rectangle.box.extent;
  std::sort(extents.begin(), extents.end());
  EXPECT_EQ(extents[0], 0);
  EXPECT_NEAR(extents[1], 1.5, 1e-13);
  EXPECT_NEAR(extents[2], 3, 1e-13);
}

TEST(LeastVolumeBox, RefusesNonFiniteCoordinates) {
  Cloud cloud;
  cloud.Add(0, 0, 0), cloud.Add(1, NAN, 0);
  const auto result = FindLeastVolumeBox(cloud.view());
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.failure().message(), "not a finite coordinate.\n");
}

TEST(LeastVolumeBox, RowsGiveTheColumnsBox) {
  std::mt19937_64 random(2);
  const Cloud cloud = RandomCloud(random, 40);
  std::vector<double> rows;
  for (std::size_t k = 0; k < cloud.size(); ++k)
    rows.insert(rows.end(), {cloud.x[k], cloud.y[k], cloud.z[k]});
  const LeastVolumeBox columns = Least(cloud);
  const auto fromRows = FindLeastVolumeBox(RowsOf<3>(rows.data(), cloud.size()));
  ASSERT_TRUE(fromRows.ok() && fromRows.value().has_value());
  EXPECT_EQ(fromRows.value()->box.axis, columns.box.axis);
  EXPECT_EQ(fromRows.value()->box.extent, columns.box.extent);
}

}  // namespace
}  // namespace shapemeasure
