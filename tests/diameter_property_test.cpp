// The box of meshaxes and the rectangle of contouraxes take only the farthest pairs' ends as their
// extents along the first axes, trusting that no point can lie beyond them. These tests hold the
// claim to account on many point sets: every point must lie inside the result, within rounding,
// and the axes must be an orthonormal frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "points/diameter_box.hpp"
#include "points/diameter_rectangle.hpp"

namespace shapemeasure {

namespace {

enum class Shape { Cube, Slab, Plane, Line, Grid, Clusters };

// A point set of the given shape; the grid and the clusters bring ties and repeated points.
PointList MakePoints(Shape shape, int dimension, int n, std::mt19937& random) {
  std::uniform_real_distribution<double> unit(-1, 1);
  std::uniform_int_distribution<int> cell(-2, 2);
  PointList points;
  points.dimension = dimension;
  const double a = unit(random), b = unit(random), c = unit(random);
  for (int k = 0; k < n; ++k) {
    double p[3] = {unit(random), unit(random), unit(random)};
    // clang-format off
    switch (shape) {
      case Shape::Cube: break;
      case Shape::Slab: p[0] *= 100; p[1] *= 3; p[2] *= 0.01; break;
      case Shape::Plane: p[2] = a * p[0] + b * p[1]; break;
      case Shape::Line: p[1] = a * p[0]; p[2] = b * p[0] + c; break;
      case Shape::Grid: p[0] = cell(random); p[1] = cell(random); p[2] = cell(random); break;
      case Shape::Clusters: {
        const double centre = k % 2 == 0 ? 50.0 : -50.0;
        for (double& v : p) v = centre + v * 1e-3;
        break;
      }
    }
    // clang-format on
    // Turn the set out of the coordinate axes: about z by a, then about x by b.
    const double x = p[0] * std::cos(a) - p[1] * std::sin(a);
    const double y = p[0] * std::sin(a) + p[1] * std::cos(a);
    points.x.push_back(x + 7);
    points.y.push_back(y * std::cos(b) - p[2] * std::sin(b) - 3);
    if (dimension == 3) points.z.push_back(y * std::sin(b) + p[2] * std::cos(b));
  }
  return points;
}

double Scale(const PointList& points) {
  double scale = 1;
  for (const auto* axis : {&points.x, &points.y, &points.z})
    for (double v : *axis) scale = std::max(scale, std::abs(v));
  return scale;
}

constexpr Shape kShapes[] = {Shape::Cube, Shape::Slab, Shape::Plane,
                             Shape::Line, Shape::Grid, Shape::Clusters};

// Runs find on point sets of every shape and several sizes, drawn from seed, and hands each set
// with its result to check, together with a tolerance of rounding at the set's scale. Only a set
// whose points are all the same may have no result.
template <typename Find, typename Check>
void OnEveryPointSet(int dimension, std::uint32_t seed, Find find, Check check) {
  std::mt19937 random(seed);
  for (const Shape shape : kShapes) {
    for (const int n : {2, 3, 5, 17, 60}) {
      const PointList points = MakePoints(shape, dimension, n, random);
      const auto result = find(points);
      if (!result) {
        EXPECT_EQ(shape, Shape::Grid);
        continue;
      }
      check(shape, n, points, *result, 1e-12 * Scale(points));
    }
  }
}

TEST(DiameterBox, EnclosesEveryPointInAnOrthonormalFrame) {
  const auto check = [](Shape shape, int n, const PointList& points, const Box& box,
                        double tolerance) {
    const auto dot = [](const std::array<double, 3>& u, const std::array<double, 3>& v) {
      return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    };
    for (std::size_t a = 0; a < 3; ++a)
      for (std::size_t b = 0; b < 3; ++b)
        EXPECT_NEAR(dot(box.axis[a], box.axis[b]), a == b ? 1 : 0, 1e-14);
    for (std::size_t k = 0; k < points.size(); ++k) {
      const std::array<double, 3> p = {points.x[k], points.y[k], points.z[k]};
      for (std::size_t a = 0; a < 3; ++a) {
        const double along = dot(p, box.axis[a]);
        EXPECT_GE(along, box.min[a] - tolerance) << "shape " << int(shape) << " n " << n;
        EXPECT_LE(along, box.max[a] + tolerance) << "shape " << int(shape) << " n " << n;
      }
    }
    // Short, intermediate, long: the diameter is the widest, the widest across it the next.
    EXPECT_LE(box.extent[2], box.extent[1] + tolerance);
    EXPECT_LE(box.extent[1], box.extent[0] + tolerance);
  };
  OnEveryPointSet(
      3, 20261217, [](const PointList& points) { return FindDiameterBox(points); }, check);
}

TEST(DiameterRectangle, EnclosesEveryPointInAnOrthonormalFrame) {
  const auto check = [](Shape shape, int n, const PointList& points, const Rectangle& r,
                        double tolerance) {
    EXPECT_NEAR(r.c * r.c + r.s * r.s, 1, 1e-14);
    for (std::size_t k = 0; k < points.size(); ++k) {
      const double u = points.x[k] * r.c + points.y[k] * r.s;
      const double v = points.y[k] * r.c - points.x[k] * r.s;
      EXPECT_GE(u, r.umin - tolerance) << "shape " << int(shape) << " n " << n;
      EXPECT_LE(u, r.umax + tolerance) << "shape " << int(shape) << " n " << n;
      EXPECT_GE(v, r.vmin - tolerance) << "shape " << int(shape) << " n " << n;
      EXPECT_LE(v, r.vmax + tolerance) << "shape " << int(shape) << " n " << n;
    }
    EXPECT_LE(r.umax - r.umin, r.vmax - r.vmin + tolerance);
  };
  OnEveryPointSet(
      2, 17122026, [](const PointList& points) { return FindDiameterRectangle(points); }, check);
}

TEST(DiameterBox, NoAxesWithoutTwoDistinctPoints) {
  PointList points;
  points.x = {1, 1, 1};
  points.y = {2, 2, 2};
  points.z = {-0.0, 0, 0};
  EXPECT_FALSE(FindDiameterBox(points).has_value());
  points.dimension = 2;
  points.z.clear();
  EXPECT_FALSE(FindDiameterRectangle(points).has_value());
}

}  // namespace

}  // namespace shapemeasure
