// The orientation predicates' signs against the determinants evaluated exactly (ExactNumber), on
// random, nearly degenerate (a few ulps off a line or plane) and exactly degenerate points, at the
// ends of the guaranteed range as well as near 1.
#include "points/predicates.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "support/exact_number.hpp"

namespace shapemeasure {
namespace {

using P2 = std::array<double, 2>;
using P3 = std::array<double, 3>;

int Sign(double v) { return (v > 0) - (v < 0); }

int ExactOrient2(const P2& a, const P2& b, const P2& c) {
  const auto d = [](double p, double q) { return ExactNumber(p) - ExactNumber(q); };
  return (d(a[0], c[0]) * d(b[1], c[1]) - d(a[1], c[1]) * d(b[0], c[0])).sign();
}

int ExactOrient3(const P3& a, const P3& b, const P3& c, const P3& d) {
  const auto e = [](double p, double q) { return ExactNumber(p) - ExactNumber(q); };
  const auto adx = e(a[0], d[0]), bdx = e(b[0], d[0]), cdx = e(c[0], d[0]);
  const auto ady = e(a[1], d[1]), bdy = e(b[1], d[1]), cdy = e(c[1], d[1]);
  const auto adz = e(a[2], d[2]), bdz = e(b[2], d[2]), cdz = e(c[2], d[2]);
  return (adz * (bdx * cdy - cdx * bdy) + bdz * (cdx * ady - adx * cdy) +
          cdz * (adx * bdy - bdx * ady))
      .sign();
}

// Checks all orders of the three points: the sign follows the permutation's parity.
void ExpectOrient2(const P2& a, const P2& b, const P2& c) {
  const int expected = ExactOrient2(a, b, c);
  ASSERT_EQ(Sign(Orient2D(a, b, c)), expected)
      << a[0] << ' ' << a[1] << ' ' << b[0] << ' ' << b[1] << ' ' << c[0] << ' ' << c[1];
  EXPECT_EQ(Sign(Orient2D(b, c, a)), expected);
  EXPECT_EQ(Sign(Orient2D(c, a, b)), expected);
  EXPECT_EQ(Sign(Orient2D(b, a, c)), -expected);
  EXPECT_EQ(Sign(Orient2D(a, c, b)), -expected);
}

void ExpectOrient3(const P3& a, const P3& b, const P3& c, const P3& d) {
  const int expected = ExactOrient3(a, b, c, d);
  ASSERT_EQ(Sign(Orient3D(a, b, c, d)), expected);
  EXPECT_EQ(Sign(Orient3D(b, c, a, d)), expected);
  EXPECT_EQ(Sign(Orient3D(b, a, c, d)), -expected);
  EXPECT_EQ(Sign(Orient3D(d, b, c, a)), -expected);
}

double Ulps(double v, int k) {
  for (; k > 0; --k) v = std::nextafter(v, HUGE_VAL);
  for (; k < 0; ++k) v = std::nextafter(v, -HUGE_VAL);
  return v;
}

// The scales at which the families run: near 1 and at both ends of the guaranteed range (exact
// scalings by powers of two, so the exact signs are those of the unscaled points).
class AtScale : public testing::TestWithParam<double> {};

TEST_P(AtScale, Orient2DOnRandomPoints) {
  std::mt19937_64 random(1);
  std::uniform_real_distribution<double> coordinate(-1, 1);
  const double s = GetParam();
  for (int trial = 0; trial < 3000; ++trial) {
    const P2 a{s * coordinate(random), s * coordinate(random)};
    const P2 b{s * coordinate(random), s * coordinate(random)};
    const P2 c{s * coordinate(random), s * coordinate(random)};
    ExpectOrient2(a, b, c);
  }
}

// The classic failure of plain arithmetic: a grid of points a few ulps around (0.5, 0.5) against
// the line through (12, 12) and (24, 24); also translated far, so that the differences round.
TEST_P(AtScale, Orient2DOnAGridOfUlpsAroundALine) {
  const double s = GetParam();
  for (const double offset : {0.0, 1e8 + 0.3}) {
    for (int i = -24; i <= 24; ++i)
      for (int j = -24; j <= 24; ++j) {
        const P2 p{s * (Ulps(0.5, i) + offset), s * (Ulps(0.5, j) + offset)};
        ExpectOrient2(p, {s * (12 + offset), s * (12 + offset)},
                      {s * (24 + offset), s * (24 + offset)});
      }
  }
}

// Points rounded onto the line through two random points, then moved a few ulps.
TEST_P(AtScale, Orient2DNearAndOnRandomLines) {
  std::mt19937_64 random(2);
  std::uniform_real_distribution<double> coordinate(-1, 1), along(-2, 3);
  std::uniform_int_distribution<int> ulps(-3, 3);
  const double s = GetParam();
  for (int trial = 0; trial < 3000; ++trial) {
    const P2 a{s * coordinate(random), s * coordinate(random)};
    const P2 b{s * coordinate(random), s * coordinate(random)};
    const double t = along(random);
    const P2 c{Ulps(a[0] + t * (b[0] - a[0]), ulps(random)),
               Ulps(a[1] + t * (b[1] - a[1]), ulps(random))};
    ExpectOrient2(a, b, c);
  }
}

TEST_P(AtScale, Orient2DOnExactlyCollinearPoints) {
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> coordinate(-1, 1);
  const double s = GetParam();
  for (int trial = 0; trial < 1000; ++trial) {
    // Multiples by powers of two of one vector, from a base point whose sums stay exact.
    const double x = s * std::ldexp(std::round(coordinate(random) * 0x1p20), -20);
    const double y = s * std::ldexp(std::round(coordinate(random) * 0x1p20), -20);
    const P2 a{x, y}, b{x + 2 * x, y + 2 * y}, c{x - 0.5 * x, y - 0.5 * y};
    EXPECT_EQ(ExactOrient2(a, b, c), 0);
    ExpectOrient2(a, b, c);
    ExpectOrient2(a, a, b);
  }
}

TEST_P(AtScale, Orient3DOnRandomPoints) {
  std::mt19937_64 random(4);
  std::uniform_real_distribution<double> coordinate(-1, 1);
  const double s = GetParam();
  const auto point = [&] {
    return P3{s * coordinate(random), s * coordinate(random), s * coordinate(random)};
  };
  for (int trial = 0; trial < 2000; ++trial) ExpectOrient3(point(), point(), point(), point());
}

// A point rounded onto the plane of three random points, then moved a few ulps; and a grid of
// ulps around a point of a plane through points far from the origin.
TEST_P(AtScale, Orient3DNearAndOnRandomPlanes) {
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> coordinate(-1, 1), along(-1, 2);
  std::uniform_int_distribution<int> ulps(-3, 3);
  const double s = GetParam();
  const auto point = [&] {
    return P3{s * coordinate(random), s * coordinate(random), s * coordinate(random)};
  };
  for (int trial = 0; trial < 2000; ++trial) {
    const P3 a = point(), b = point(), c = point();
    const double u = along(random), v = along(random);
    P3 d;
    for (std::size_t k = 0; k < 3; ++k)
      d[k] = Ulps(a[k] + u * (b[k] - a[k]) + v * (c[k] - a[k]), ulps(random));
    ExpectOrient3(a, b, c, d);
  }
  const double o = s * (1e8 + 0.3);
  const P3 a{o + s * 12, o, o}, b{o, o + s * 12, o}, c{o, o, o + s * 12};
  for (int i = -6; i <= 6; ++i)
    for (int j = -6; j <= 6; ++j)
      for (int k = -6; k <= 6; ++k)
        ExpectOrient3(a, b, c, {Ulps(o + s * 4, i), Ulps(o + s * 4, j), Ulps(o + s * 4, k)});
}

TEST_P(AtScale, Orient3DOnExactlyCoplanarPoints) {
  std::mt19937_64 random(6);
  std::uniform_real_distribution<double> coordinate(-1, 1);
  std::uniform_int_distribution<int> shift(-12, 12);
  const double s = GetParam();
  // Points of the plane z = x - 3y whose coordinates have few bits, so that z is exact.
  const auto point = [&] {
    const double x = s * std::ldexp(std::round(coordinate(random) * 0x1p16), shift(random));
    const double y = s * std::ldexp(std::round(coordinate(random) * 0x1p16), shift(random));
    return P3{x, y, x - 3 * y};
  };
  for (int trial = 0; trial < 1000; ++trial) {
    const P3 a = point(), b = point(), c = point(), d = point();
    ASSERT_EQ(ExactOrient3(a, b, c, d), 0);
    ExpectOrient3(a, b, c, d);
    ExpectOrient3(a, b, a, d);
  }
}

// The edge products' signs, on edges nearly parallel and nearly perpendicular: the second edge
// rounded onto a multiple of the first (or of it turned a quarter), then moved a few ulps.
TEST_P(AtScale, EdgeSignsNearParallelAndPerpendicular) {
  std::mt19937_64 random(9);
  std::uniform_real_distribution<double> coordinate(-1, 1), along(-3, 3);
  std::uniform_int_distribution<int> ulps(-2, 2);
  const double s = GetParam();
  const auto e = [](double p, double q) { return ExactNumber(p) - ExactNumber(q); };
  for (int trial = 0; trial < 3000; ++trial) {
    const P2 p{s * coordinate(random), s * coordinate(random)};
    const P2 q{s * coordinate(random), s * coordinate(random)};
    const P2 r{s * coordinate(random), s * coordinate(random)};
    const double t = along(random);
    const bool turned = trial % 2 == 1;
    const double dx = turned ? -(q[1] - p[1]) : q[0] - p[0];
    const double dy = turned ? q[0] - p[0] : q[1] - p[1];
    const P2 end{Ulps(r[0] + t * dx, ulps(random)), Ulps(r[1] + t * dy, ulps(random))};
    const ExactNumber ex = e(q[0], p[0]), ey = e(q[1], p[1]);
    const ExactNumber fx = e(end[0], r[0]), fy = e(end[1], r[1]);
    ASSERT_EQ(EdgeTurn(p, q, r, end), (ex * fy - ey * fx).sign());
    ASSERT_EQ(EdgeAlong(p, q, r, end), (ex * fx + ey * fy).sign());
  }
}

std::string ScaleName(const testing::TestParamInfo<double>& scale) {
  static const char* const kNames[] = {"One", "Large", "Small", "Huge", "Tiny"};
  return kNames[scale.index];
}

// Beyond the range (the wide-integer evaluation): products that overflow, and products that
// underflow, down to subnormal coordinates.
INSTANTIATE_TEST_SUITE_P(Scales, AtScale,
                         testing::Values(1.0, 0x1p300, 0x1p-230, 0x1p900, 0x1p-1000), ScaleName);

// Coordinates of every magnitude in one call, subnormals included: points nearly on a line
// through two points, each coordinate of its own exponent.
TEST(Predicates, MixedMagnitudes) {
  std::mt19937_64 random(8);
  std::uniform_real_distribution<double> unit(-1, 1), along(-2, 3);
  std::uniform_int_distribution<int> exponent(-1074, 1000), ulps(-2, 2);
  const auto any = [&] { return std::ldexp(unit(random), exponent(random)); };
  for (int trial = 0; trial < 3000; ++trial) {
    const P2 a{any(), any()}, b{any(), any()};
    const double t = along(random);
    const P2 c{Ulps(a[0] + t * (b[0] - a[0]), ulps(random)),
               Ulps(a[1] + t * (b[1] - a[1]), ulps(random))};
    ExpectOrient2(a, b, c);
    ExpectOrient2(a, b, {any(), any()});
    ExpectOrient3({any(), any(), any()}, {any(), any(), any()}, {any(), any(), any()},
                  {any(), any(), any()});
    ExpectOrient3({a[0], a[1], 0}, {b[0], b[1], 0}, {0, 0, any()}, {c[0], c[1], 0});
  }
}

// Points on a line (plane) through the origin and a tiny point on it or a few ulps off: the
// differences round, the rounded determinant and its first-order correction both vanish, and
// only the exact last stage decides.
TEST(Predicates, DecideInTheExactStage) {
  std::mt19937_64 random(7);
  std::uniform_int_distribution<int> small(-9, 9), ulps(-2, 2), exponent(-90, -40);
  for (int trial = 0; trial < 3000; ++trial) {
    const double s = std::ldexp(1.0, exponent(random));
    const double p = small(random), q = small(random), k = small(random);
    const P2 a{p, q}, b{k * p, k * q};
    const P2 c{Ulps(s * (b[0] - a[0]), ulps(random)), Ulps(s * (b[1] - a[1]), ulps(random))};
    ExpectOrient2(a, b, c);
    const double u = small(random), v = small(random);
    const P3 a3{p, q, k}, b3{k, p, q};
    const P3 c3{2 * a3[0] + 3 * b3[0], 2 * a3[1] + 3 * b3[1], 2 * a3[2] + 3 * b3[2]};
    const P3 d3{Ulps(s * (u * a3[0] + v * b3[0]), ulps(random)),
                Ulps(s * (u * a3[1] + v * b3[1]), ulps(random)),
                Ulps(s * (u * a3[2] + v * b3[2]), ulps(random))};
    ExpectOrient3(a3, b3, c3, d3);
  }
}

TEST(Predicates, SignConventions) {
  EXPECT_GT(Orient2D({0, 0}, {1, 0}, {0, 1}), 0);
  EXPECT_LT(Orient2D({0, 0}, {0, 1}, {1, 0}), 0);
  // Below the plane z = 0 seen from above, where a, b, c turn counterclockwise.
  EXPECT_GT(Orient3D({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}), 0);
  EXPECT_LT(Orient3D({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}), 0);
}

}  // namespace
}  // namespace shapemeasure
