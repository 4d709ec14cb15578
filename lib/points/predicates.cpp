#include "points/predicates.hpp"

#include <cmath>
#include <cstddef>

#include "points/expansion.hpp"

namespace shapemeasure {
namespace {

using namespace expansion;

constexpr double kEpsilon = 0x1p-53;  // half an ulp of 1: the relative rounding error
constexpr double kResultBound = (3.0 + 8.0 * kEpsilon) * kEpsilon;
constexpr double kOrient2BoundA = (3.0 + 16.0 * kEpsilon) * kEpsilon;
constexpr double kOrient2BoundB = (2.0 + 12.0 * kEpsilon) * kEpsilon;
constexpr double kOrient2BoundC = (9.0 + 64.0 * kEpsilon) * kEpsilon * kEpsilon;
constexpr double kOrient3BoundA = (7.0 + 56.0 * kEpsilon) * kEpsilon;
constexpr double kOrient3BoundB = (3.0 + 28.0 * kEpsilon) * kEpsilon;
constexpr double kOrient3BoundC = (26.0 + 288.0 * kEpsilon) * kEpsilon * kEpsilon;

double Orient2DAdaptive(const std::array<double, 2>& a, const std::array<double, 2>& b,
                        const std::array<double, 2>& c, double detsum) {
  const double acx = a[0] - c[0], bcx = b[0] - c[0];
  const double acy = a[1] - c[1], bcy = b[1] - c[1];

  // Stage B: the products exact, the differences as rounded.
  double detleft, detleftTail, detright, detrightTail;
  TwoProduct(acx, bcy, detleft, detleftTail);
  TwoProduct(acy, bcx, detright, detrightTail);
  double bExpansion[4];
  TwoTwoDiff(detleft, detleftTail, detright, detrightTail, bExpansion);
  double det = Estimate(4, bExpansion);
  double errbound = kOrient2BoundB * detsum;
  if (det >= errbound || -det >= errbound) return det;

  const double acxTail = TwoDiffTail(a[0], c[0], acx);
  const double bcxTail = TwoDiffTail(b[0], c[0], bcx);
  const double acyTail = TwoDiffTail(a[1], c[1], acy);
  const double bcyTail = TwoDiffTail(b[1], c[1], bcy);
  if (acxTail == 0.0 && acyTail == 0.0 && bcxTail == 0.0 && bcyTail == 0.0) return det;

  // Stage C: the first-order terms of the differences' rounding errors.
  errbound = kOrient2BoundC * detsum + kResultBound * std::fabs(det);
  det += (acx * bcyTail + bcy * acxTail) - (acy * bcxTail + bcx * acyTail);
  if (det >= errbound || -det >= errbound) return det;

  // Stage D: the exact determinant, the remaining products added to stage B's expansion.
  double s1, s0, t1, t0, u[4];
  double c1[8], c2[12], d[16];
  TwoProduct(acxTail, bcy, s1, s0);
  TwoProduct(acyTail, bcx, t1, t0);
  TwoTwoDiff(s1, s0, t1, t0, u);
  const std::size_t c1Length = FastExpansionSum(4, bExpansion, 4, u, c1);
  TwoProduct(acx, bcyTail, s1, s0);
  TwoProduct(acy, bcxTail, t1, t0);
  TwoTwoDiff(s1, s0, t1, t0, u);
  const std::size_t c2Length = FastExpansionSum(c1Length, c1, 4, u, c2);
  TwoProduct(acxTail, bcyTail, s1, s0);
  TwoProduct(acyTail, bcxTail, t1, t0);
  TwoTwoDiff(s1, s0, t1, t0, u);
  const std::size_t dLength = FastExpansionSum(c2Length, c2, 4, u, d);
  return d[dLength - 1];
}

// An exact value as an expansion with its own storage; Capacity bounds its length.
template <std::size_t Capacity>
struct Expansion {
  double component[Capacity];
  std::size_t length = 0;
};

template <std::size_t N, std::size_t M>
Expansion<N + M> Sum(const Expansion<N>& e, const Expansion<M>& f) {
  Expansion<N + M> h;
  h.length = FastExpansionSum(e.length, e.component, f.length, f.component, h.component);
  return h;
}

template <std::size_t N>
Expansion<N> Negated(Expansion<N> e) {
  for (std::size_t k = 0; k < e.length; ++k) e.component[k] = -e.component[k];
  return e;
}

// The product of an expansion and a two-component one: the sum of its two scalings.
template <std::size_t N>
Expansion<4 * N> Product(const Expansion<N>& e, const Expansion<2>& f) {
  Expansion<2 * N> low, high;
  low.length = ScaleExpansion(e.length, e.component, f.component[0], low.component);
  high.length = ScaleExpansion(e.length, e.component, f.component[1], high.component);
  return Sum(low, high);
}

// a - b exactly, as a two-component expansion.
Expansion<2> Difference(double a, double b) {
  Expansion<2> d;
  TwoDiff(a, b, d.component[1], d.component[0]);
  d.length = 2;
  return d;
}

double Orient3DAdaptive(const std::array<double, 3>& a, const std::array<double, 3>& b,
                        const std::array<double, 3>& c, const std::array<double, 3>& d,
                        double permanent) {
  const double adx = a[0] - d[0], bdx = b[0] - d[0], cdx = c[0] - d[0];
  const double ady = a[1] - d[1], bdy = b[1] - d[1], cdy = c[1] - d[1];
  const double adz = a[2] - d[2], bdz = b[2] - d[2], cdz = c[2] - d[2];

  // Stage B: the 2×2 minors exact from the rounded differences, each scaled exactly by its
  // rounded z difference, and summed exactly.
  double p1, p0, q1, q0;
  double bc[4], ca[4], ab[4];
  TwoProduct(bdx, cdy, p1, p0);
  TwoProduct(cdx, bdy, q1, q0);
  TwoTwoDiff(p1, p0, q1, q0, bc);
  TwoProduct(cdx, ady, p1, p0);
  TwoProduct(adx, cdy, q1, q0);
  TwoTwoDiff(p1, p0, q1, q0, ca);
  TwoProduct(adx, bdy, p1, p0);
  TwoProduct(bdx, ady, q1, q0);
  TwoTwoDiff(p1, p0, q1, q0, ab);
  double adet[8], bdet[8], cdet[8], abdet[16], fin[24];
  const std::size_t alen = ScaleExpansion(4, bc, adz, adet);
  const std::size_t blen = ScaleExpansion(4, ca, bdz, bdet);
  const std::size_t clen = ScaleExpansion(4, ab, cdz, cdet);
  const std::size_t ablen = FastExpansionSum(alen, adet, blen, bdet, abdet);
  const std::size_t finlen = FastExpansionSum(ablen, abdet, clen, cdet, fin);
  double det = Estimate(finlen, fin);
  double errbound = kOrient3BoundB * permanent;
  if (det >= errbound || -det >= errbound) return det;

  const double adxTail = TwoDiffTail(a[0], d[0], adx);
  const double bdxTail = TwoDiffTail(b[0], d[0], bdx);
  const double cdxTail = TwoDiffTail(c[0], d[0], cdx);
  const double adyTail = TwoDiffTail(a[1], d[1], ady);
  const double bdyTail = TwoDiffTail(b[1], d[1], bdy);
  const double cdyTail = TwoDiffTail(c[1], d[1], cdy);
  const double adzTail = TwoDiffTail(a[2], d[2], adz);
  const double bdzTail = TwoDiffTail(b[2], d[2], bdz);
  const double cdzTail = TwoDiffTail(c[2], d[2], cdz);
  if (adxTail == 0.0 && bdxTail == 0.0 && cdxTail == 0.0 && adyTail == 0.0 && bdyTail == 0.0 &&
      cdyTail == 0.0 && adzTail == 0.0 && bdzTail == 0.0 && cdzTail == 0.0)
    return det;

  // Stage C: the first-order terms of the differences' rounding errors.
  errbound = kOrient3BoundC * permanent + kResultBound * std::fabs(det);
  det += (adz * ((bdx * cdyTail + cdy * bdxTail) - (bdy * cdxTail + cdx * bdyTail)) +
          adzTail * (bdx * cdy - bdy * cdx)) +
         (bdz * ((cdx * adyTail + ady * cdxTail) - (cdy * adxTail + adx * cdyTail)) +
          bdzTail * (cdx * ady - cdy * adx)) +
         (cdz * ((adx * bdyTail + bdy * adxTail) - (ady * bdxTail + bdx * adyTail)) +
          cdzTail * (adx * bdy - ady * bdx));
  if (det >= errbound || -det >= errbound) return det;

  // Stage D: the determinant exact, from the differences as exact two-component expansions
  // (rarely reached, so computed whole rather than as the remainder of stage B).
  const Expansion<2> ax = Difference(a[0], d[0]), bx = Difference(b[0], d[0]),
                     cx = Difference(c[0], d[0]);
  const Expansion<2> ay = Difference(a[1], d[1]), by = Difference(b[1], d[1]),
                     cy = Difference(c[1], d[1]);
  const Expansion<2> az = Difference(a[2], d[2]), bz = Difference(b[2], d[2]),
                     cz = Difference(c[2], d[2]);
  const auto minorBC = Sum(Product(bx, cy), Negated(Product(cx, by)));
  const auto minorCA = Sum(Product(cx, ay), Negated(Product(ax, cy)));
  const auto minorAB = Sum(Product(ax, by), Negated(Product(bx, ay)));
  const auto exact = Sum(Sum(Product(minorBC, az), Product(minorCA, bz)), Product(minorAB, cz));
  return exact.length == 0 ? 0.0 : exact.component[exact.length - 1];
}

}  // namespace

double Orient2D(const std::array<double, 2>& a, const std::array<double, 2>& b,
                const std::array<double, 2>& c) {
  const double detleft = (a[0] - c[0]) * (b[1] - c[1]);
  const double detright = (a[1] - c[1]) * (b[0] - c[0]);
  const double det = detleft - detright;
  // Terms of opposite signs (or a zero term) cannot cancel: the rounded difference has the sign.
  double detsum;
  if (detleft > 0.0) {
    if (detright <= 0.0) return det;
    detsum = detleft + detright;
  } else if (detleft < 0.0) {
    if (detright >= 0.0) return det;
    detsum = -detleft - detright;
  } else {
    return det;
  }
  const double errbound = kOrient2BoundA * detsum;
  if (det >= errbound || -det >= errbound) return det;
  return Orient2DAdaptive(a, b, c, detsum);
}

double Orient3D(const std::array<double, 3>& a, const std::array<double, 3>& b,
                const std::array<double, 3>& c, const std::array<double, 3>& d) {
  const double adx = a[0] - d[0], bdx = b[0] - d[0], cdx = c[0] - d[0];
  const double ady = a[1] - d[1], bdy = b[1] - d[1], cdy = c[1] - d[1];
  const double adz = a[2] - d[2], bdz = b[2] - d[2], cdz = c[2] - d[2];
  const double bdxcdy = bdx * cdy, cdxbdy = cdx * bdy;
  const double cdxady = cdx * ady, adxcdy = adx * cdy;
  const double adxbdy = adx * bdy, bdxady = bdx * ady;
  const double det = adz * (bdxcdy - cdxbdy) + bdz * (cdxady - adxcdy) + cdz * (adxbdy - bdxady);
  const double permanent = (std::fabs(bdxcdy) + std::fabs(cdxbdy)) * std::fabs(adz) +
                           (std::fabs(cdxady) + std::fabs(adxcdy)) * std::fabs(bdz) +
                           (std::fabs(adxbdy) + std::fabs(bdxady)) * std::fabs(cdz);
  const double errbound = kOrient3BoundA * permanent;
  if (det > errbound || -det > errbound) return det;
  return Orient3DAdaptive(a, b, c, d, permanent);
}

}  // namespace shapemeasure
