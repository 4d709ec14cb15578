// predicates — the exact orientation tests of the hulls: the sign of a 2×2 or 3×3 determinant of
// coordinate differences, right for any finite doubles.
//
// Method: Shewchuk's adaptive evaluation ("Adaptive Precision Floating-Point Arithmetic and Fast
// Robust Geometric Predicates", 1997). The determinant is first computed in plain doubles (stage
// A) and returned when it exceeds a forward error bound; otherwise it is recomputed with the
// products exact (two-product, Dekker's splitter) and the differences rounded (stage B), then
// corrected with the first-order terms of the differences' rounding errors (stage C), and at last
// computed exactly as an expansion, a sum of nonoverlapping doubles (stage D). Each stage returns
// when its estimate exceeds its error bound, so the sign is always that of the exact determinant;
// the value returned approximates the determinant (exactly it, in stage D's last component, only
// to within its own rounding).
//
// Range: the error bounds and expansions hold when no product in the evaluation overflows or
// loses bits to underflow, which is so when every coordinate of the call is 0 or has a magnitude
// within [kPredicateMin, kPredicateMax] (2^-250 to 2^330, about 5.5e-76 to 2.2e99): then every
// nonzero difference, product and tail is a normal double (the differences of such doubles are
// multiples of 2^-302, their triple products multiples of 2^-906, and the largest triple products
// stay under 2^1000). A call with a coordinate outside it is evaluated in wide integers instead
// (every double an integer times a common power of two), exactly but far more slowly, and returns
// only the sign: -1, 0 or 1. The arithmetic needs IEEE double with round to nearest even and no
// contraction into fused multiply-adds (the build's -ffp-contract=off).
#pragma once

#include <array>

namespace shapemeasure {

inline constexpr double kPredicateMin = 0x1p-250;
inline constexpr double kPredicateMax = 0x1p+330;

// Positive when a, b, c turn counterclockwise, negative clockwise, zero when collinear; the
// sign is exact for any finite doubles.
double Orient2D(const std::array<double, 2>& a, const std::array<double, 2>& b,
                const std::array<double, 2>& c);

// Positive when d lies below the plane through a, b, c (a, b, c counterclockwise seen from
// above), negative above, zero when coplanar; the sign is exact for any finite doubles.
double Orient3D(const std::array<double, 3>& a, const std::array<double, 3>& b,
                const std::array<double, 3>& c, const std::array<double, 3>& d);

// The sign of the cross product (q − p) × (s − r): positive when the direction from r to s turns
// counterclockwise from that of p to q (less than a half turn), negative clockwise, zero when
// parallel or when either is a zero vector. Exact for any finite doubles, as Orient2D.
int EdgeTurn(const std::array<double, 2>& p, const std::array<double, 2>& q,
             const std::array<double, 2>& r, const std::array<double, 2>& s);

// The sign of the dot product (q − p) · (s − r): positive when r to s runs forward along p to q.
// Exact for any finite doubles, as Orient2D.
int EdgeAlong(const std::array<double, 2>& p, const std::array<double, 2>& q,
              const std::array<double, 2>& r, const std::array<double, 2>& s);

}  // namespace shapemeasure
