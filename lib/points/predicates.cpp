#include "points/predicates.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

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

// The fallback outside the range: the determinant in integers. Every double of the call is an
// integer times 2^emin, emin the least exponent of a last significant bit among them, so the
// coordinates become integers of at most about 2100 bits, and the determinant an integer whose
// sign is computed without rounding. Slow, and reached only by coordinates beyond the range.
class WideInteger {
 public:
  WideInteger() = default;
  // value · 2^-emin, value a multiple of 2^emin.
  WideInteger(double value, int emin) {
    if (value == 0) return;
    int exponent = 0;
    const auto mantissa =
        static_cast<std::uint64_t>(std::ldexp(std::frexp(std::fabs(value), &exponent), 53));
    const int shift = exponent - 53 - emin;  // >= 0 by the choice of emin
    negative_ = value < 0;
    limbs_.assign(static_cast<std::size_t>(shift / 32), 0);
    const int bits = shift % 32;
    // The 53-bit mantissa shifted by fewer than 32 bits spreads over three limbs at most.
    const std::uint64_t low = mantissa << bits;
    const std::uint64_t high = bits == 0 ? 0 : mantissa >> (64 - bits);
    limbs_.push_back(static_cast<std::uint32_t>(low));
    limbs_.push_back(static_cast<std::uint32_t>(low >> 32));
    limbs_.push_back(static_cast<std::uint32_t>(high));
    Trim();
  }

  int Sign() const { return limbs_.empty() ? 0 : negative_ ? -1 : 1; }

  friend WideInteger operator-(const WideInteger& a, const WideInteger& b) {
    WideInteger negated = b;
    negated.negative_ = !b.negative_;
    return a + negated;
  }

  friend WideInteger operator+(const WideInteger& a, const WideInteger& b) {
    if (a.limbs_.empty()) return b;
    if (b.limbs_.empty()) return a;
    WideInteger sum;
    if (a.negative_ == b.negative_) {
      sum.negative_ = a.negative_;
      std::uint64_t carry = 0;
      for (std::size_t k = 0; k < std::max(a.limbs_.size(), b.limbs_.size()) || carry; ++k) {
        carry += std::uint64_t{a.Limb(k)} + b.Limb(k);
        sum.limbs_.push_back(static_cast<std::uint32_t>(carry));
        carry >>= 32;
      }
    } else {
      // The larger magnitude less the smaller, with the larger's sign.
      const bool aLarger = CompareMagnitudes(a, b) >= 0;
      const WideInteger& large = aLarger ? a : b;
      const WideInteger& small = aLarger ? b : a;
      sum.negative_ = large.negative_;
      std::int64_t borrow = 0;
      for (std::size_t k = 0; k < large.limbs_.size(); ++k) {
        std::int64_t d = std::int64_t{large.limbs_[k]} - small.Limb(k) - borrow;
        borrow = d < 0;
        if (d < 0) d += std::int64_t{1} << 32;
        sum.limbs_.push_back(static_cast<std::uint32_t>(d));
      }
    }
    sum.Trim();
    return sum;
  }

  friend WideInteger operator*(const WideInteger& a, const WideInteger& b) {
    WideInteger product;
    if (a.limbs_.empty() || b.limbs_.empty()) return product;
    product.negative_ = a.negative_ != b.negative_;
    product.limbs_.assign(a.limbs_.size() + b.limbs_.size(), 0);
    for (std::size_t i = 0; i < a.limbs_.size(); ++i) {
      std::uint64_t carry = 0;
      for (std::size_t j = 0; j < b.limbs_.size(); ++j) {
        carry += std::uint64_t{a.limbs_[i]} * b.limbs_[j] + product.limbs_[i + j];
        product.limbs_[i + j] = static_cast<std::uint32_t>(carry);
        carry >>= 32;
      }
      product.limbs_[i + b.limbs_.size()] = static_cast<std::uint32_t>(carry);
    }
    product.Trim();
    return product;
  }

 private:
  std::uint32_t Limb(std::size_t k) const { return k < limbs_.size() ? limbs_[k] : 0; }
  void Trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }
  static int CompareMagnitudes(const WideInteger& a, const WideInteger& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t k = a.limbs_.size(); k-- > 0;)
      if (a.limbs_[k] != b.limbs_[k]) return a.limbs_[k] < b.limbs_[k] ? -1 : 1;
    return 0;
  }

  bool negative_ = false;
  std::vector<std::uint32_t> limbs_;  // the magnitude, least significant limb first, no zero last
};

// Whether every coordinate is 0 or within the range of the adaptive evaluation.
bool InRange(std::initializer_list<double> coordinates) {
  bool inside = true;
  for (const double v : coordinates) {
    const double magnitude = std::fabs(v);
    inside =
        inside && (magnitude == 0 || (magnitude >= kPredicateMin && magnitude <= kPredicateMax));
  }
  return inside;
}

// The least exponent of a last significant bit among the nonzero values.
int LeastBitExponent(std::initializer_list<double> coordinates) {
  int least = INT_MAX;
  for (const double v : coordinates)
    if (v != 0) {
      int exponent = 0;
      std::frexp(v, &exponent);
      least = std::min(least, exponent - 53);
    }
  return least;
}

double Orient2DWide(const std::array<double, 2>& a, const std::array<double, 2>& b,
                    const std::array<double, 2>& c) {
  const int emin = LeastBitExponent({a[0], a[1], b[0], b[1], c[0], c[1]});
  const auto w = [emin](double v) { return WideInteger(v, emin); };
  const WideInteger acx = w(a[0]) - w(c[0]), bcx = w(b[0]) - w(c[0]);
  const WideInteger acy = w(a[1]) - w(c[1]), bcy = w(b[1]) - w(c[1]);
  return (acx * bcy - acy * bcx).Sign();
}

double Orient3DWide(const std::array<double, 3>& a, const std::array<double, 3>& b,
                    const std::array<double, 3>& c, const std::array<double, 3>& d) {
  const int emin =
      LeastBitExponent({a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2], d[0], d[1], d[2]});
  const auto w = [emin](double v) { return WideInteger(v, emin); };
  const WideInteger adx = w(a[0]) - w(d[0]), bdx = w(b[0]) - w(d[0]), cdx = w(c[0]) - w(d[0]);
  const WideInteger ady = w(a[1]) - w(d[1]), bdy = w(b[1]) - w(d[1]), cdy = w(c[1]) - w(d[1]);
  const WideInteger adz = w(a[2]) - w(d[2]), bdz = w(b[2]) - w(d[2]), cdz = w(c[2]) - w(d[2]);
  return (adz * (bdx * cdy - cdx * bdy) + bdz * (cdx * ady - adx * cdy) +
          cdz * (adx * bdy - bdx * ady))
      .Sign();
}

// The sign of (q − p) × (s − r) (cross) or (q − p) · (s − r) (dot): the plain evaluation when its
// error bound, that of orient2d's stage A for the same shape of products of rounded differences,
// decides; otherwise the expansion of the exact value, or wide integers beyond the range.
int EdgeProductSign(const std::array<double, 2>& p, const std::array<double, 2>& q,
                    const std::array<double, 2>& r, const std::array<double, 2>& s, bool cross) {
  const double ex = q[0] - p[0], ey = q[1] - p[1];
  const double dx = s[0] - r[0], dy = s[1] - r[1];
  const double first = cross ? ex * dy : ex * dx, second = cross ? ey * dx : ey * dy;
  const double value = cross ? first - second : first + second;
  if (InRange({p[0], p[1], q[0], q[1], r[0], r[1], s[0], s[1]})) [[likely]] {
    const double errbound = kOrient2BoundA * (std::fabs(first) + std::fabs(second));
    if (value > errbound || -value > errbound) return value > 0 ? 1 : -1;
    const Expansion<2> eX = Difference(q[0], p[0]), eY = Difference(q[1], p[1]);
    const Expansion<2> dX = Difference(s[0], r[0]), dY = Difference(s[1], r[1]);
    const auto exact = cross ? Sum(Product(eX, dY), Negated(Product(eY, dX)))
                             : Sum(Product(eX, dX), Product(eY, dY));
    const double top = exact.length == 0 ? 0.0 : exact.component[exact.length - 1];
    return (top > 0) - (top < 0);
  }
  const int emin = LeastBitExponent({p[0], p[1], q[0], q[1], r[0], r[1], s[0], s[1]});
  const auto w = [emin](double v) { return WideInteger(v, emin); };
  const WideInteger wex = w(q[0]) - w(p[0]), wey = w(q[1]) - w(p[1]);
  const WideInteger wdx = w(s[0]) - w(r[0]), wdy = w(s[1]) - w(r[1]);
  return (cross ? wex * wdy - wey * wdx : wex * wdx + wey * wdy).Sign();
}

}  // namespace

double Orient2D(const std::array<double, 2>& a, const std::array<double, 2>& b,
                const std::array<double, 2>& c) {
  if (!InRange({a[0], a[1], b[0], b[1], c[0], c[1]})) [[unlikely]]
    return Orient2DWide(a, b, c);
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
  if (!InRange({a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2], d[0], d[1], d[2]}))
      [[unlikely]]
    return Orient3DWide(a, b, c, d);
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

int EdgeTurn(const std::array<double, 2>& p, const std::array<double, 2>& q,
             const std::array<double, 2>& r, const std::array<double, 2>& s) {
  return EdgeProductSign(p, q, r, s, true);
}

int EdgeAlong(const std::array<double, 2>& p, const std::array<double, 2>& q,
              const std::array<double, 2>& r, const std::array<double, 2>& s) {
  return EdgeProductSign(p, q, r, s, false);
}

}  // namespace shapemeasure
