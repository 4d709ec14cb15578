// expansion — the exact arithmetic of the orientation predicates (predicates.cpp) and of the
// exact comparisons of the rectangle searches: Shewchuk's error-free transformations and
// expansions (an expansion is an array of doubles, nonoverlapping, in increasing order of
// magnitude, whose exact sum is the value it stands for; its last component approximates it).
// Each step is exact under IEEE double with round to nearest even, no fused multiply-add, and no
// overflow or underflow.
#pragma once

#include <cstddef>

namespace shapemeasure::expansion {

inline constexpr double kSplitter = 0x1p27 + 1.0;  // splits a double into two 26-bit halves

// a + b = x + y exactly, x the rounded sum, when |a| >= |b| or a is 0.
inline void FastTwoSum(double a, double b, double& x, double& y) {
  x = a + b;
  y = b - (x - a);
}

// a + b = x + y exactly, x the rounded sum (Knuth's two-sum, no order needed).
inline void TwoSum(double a, double b, double& x, double& y) {
  x = a + b;
  const double bVirtual = x - a;
  const double aVirtual = x - bVirtual;
  y = (a - aVirtual) + (b - bVirtual);
}

// The rounding error of x = a - b: a - b = x + tail exactly.
inline double TwoDiffTail(double a, double b, double x) {
  const double bVirtual = a - x;
  const double aVirtual = x + bVirtual;
  return (a - aVirtual) + (bVirtual - b);
}

inline void TwoDiff(double a, double b, double& x, double& y) {
  x = a - b;
  y = TwoDiffTail(a, b, x);
}

// a = hi + lo with hi and lo of at most 26 significant bits each (Dekker's splitter).
inline void Split(double a, double& hi, double& lo) {
  const double c = kSplitter * a;
  const double big = c - a;
  hi = c - big;
  lo = a - hi;
}

// a * b = x + y exactly, x the rounded product (Dekker's two-product).
inline void TwoProduct(double a, double b, double& x, double& y) {
  x = a * b;
  double aHi, aLo, bHi, bLo;
  Split(a, aHi, aLo);
  Split(b, bHi, bLo);
  const double error1 = x - aHi * bHi;
  const double error2 = error1 - aLo * bHi;
  const double error3 = error2 - aHi * bLo;
  y = aLo * bLo - error3;
}

// (a1 + a0) - (b1 + b0) as the four-component expansion x[0..3], exactly.
inline void TwoTwoDiff(double a1, double a0, double b1, double b0, double* x) {
  double i, j, k;
  TwoDiff(a0, b0, i, x[0]);
  TwoSum(a1, i, j, k);
  TwoDiff(k, b1, i, x[1]);
  TwoSum(j, i, x[3], x[2]);
}

// The sum of two expansions, zero components dropped (Shewchuk's fast expansion sum, which needs
// round to nearest even); returns the length written to h, which has room for elen + flen.
inline std::size_t FastExpansionSum(std::size_t elen, const double* e, std::size_t flen,
                                    const double* f, double* h) {
  if (elen == 0 || flen == 0) {
    const double* only = elen == 0 ? f : e;
    const std::size_t length = elen == 0 ? flen : elen;
    std::size_t hindex = 0;
    for (std::size_t k = 0; k < length; ++k)
      if (only[k] != 0.0) h[hindex++] = only[k];
    return hindex;
  }
  double q, qNew, hh;
  double enow = e[0], fnow = f[0];
  std::size_t eindex = 0, findex = 0;
  // Take the smaller of the two heads each time.
  if ((fnow > enow) == (fnow > -enow)) {
    q = enow;
    enow = ++eindex < elen ? e[eindex] : 0.0;
  } else {
    q = fnow;
    fnow = ++findex < flen ? f[findex] : 0.0;
  }
  std::size_t hindex = 0;
  if (eindex < elen && findex < flen) {
    if ((fnow > enow) == (fnow > -enow)) {
      FastTwoSum(enow, q, qNew, hh);
      enow = ++eindex < elen ? e[eindex] : 0.0;
    } else {
      FastTwoSum(fnow, q, qNew, hh);
      fnow = ++findex < flen ? f[findex] : 0.0;
    }
    q = qNew;
    if (hh != 0.0) h[hindex++] = hh;
    while (eindex < elen && findex < flen) {
      if ((fnow > enow) == (fnow > -enow)) {
        TwoSum(q, enow, qNew, hh);
        enow = ++eindex < elen ? e[eindex] : 0.0;
      } else {
        TwoSum(q, fnow, qNew, hh);
        fnow = ++findex < flen ? f[findex] : 0.0;
      }
      q = qNew;
      if (hh != 0.0) h[hindex++] = hh;
    }
  }
  while (eindex < elen) {
    TwoSum(q, enow, qNew, hh);
    enow = ++eindex < elen ? e[eindex] : 0.0;
    q = qNew;
    if (hh != 0.0) h[hindex++] = hh;
  }
  while (findex < flen) {
    TwoSum(q, fnow, qNew, hh);
    fnow = ++findex < flen ? f[findex] : 0.0;
    q = qNew;
    if (hh != 0.0) h[hindex++] = hh;
  }
  if (q != 0.0 || hindex == 0) h[hindex++] = q;
  return hindex;
}

// The expansion e times the double b, zero components dropped; h has room for 2 * elen.
inline std::size_t ScaleExpansion(std::size_t elen, const double* e, double b, double* h) {
  if (elen == 0) return 0;
  double q, hh, product1, product0, sum;
  TwoProduct(e[0], b, q, hh);
  std::size_t hindex = 0;
  if (hh != 0.0) h[hindex++] = hh;
  for (std::size_t k = 1; k < elen; ++k) {
    TwoProduct(e[k], b, product1, product0);
    TwoSum(q, product0, sum, hh);
    if (hh != 0.0) h[hindex++] = hh;
    FastTwoSum(product1, sum, q, hh);
    if (hh != 0.0) h[hindex++] = hh;
  }
  if (q != 0.0 || hindex == 0) h[hindex++] = q;
  return hindex;
}

// The sum of an expansion's components in increasing order: within about one rounding of it.
inline double Estimate(std::size_t elen, const double* e) {
  double q = 0.0;
  for (std::size_t k = 0; k < elen; ++k) q += e[k];
  return q;
}

// The sign of a·b·c − d·e·f, exact.
inline int CompareProducts(double a, double b, double c, double d, double e, double f) {
  double left[2], right[2], scaledLeft[4], scaledRight[4], difference[8];
  TwoProduct(a, b, left[1], left[0]);
  TwoProduct(d, e, right[1], right[0]);
  const std::size_t leftLength = ScaleExpansion(2, left, c, scaledLeft);
  const std::size_t rightLength = ScaleExpansion(2, right, -f, scaledRight);
  const std::size_t length =
      FastExpansionSum(leftLength, scaledLeft, rightLength, scaledRight, difference);
  const double top = difference[length - 1];
  return (top > 0) - (top < 0);
}

}  // namespace shapemeasure::expansion
