// Exact references for the 3D hull and box tests: orientations and membership in a convex hull,
// evaluated with ExactNumber, so they share no arithmetic with the code they check.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "exact_number.hpp"

namespace shapemeasure {

using ExactP3 = std::array<double, 3>;
using ExactV3 = std::array<ExactNumber, 3>;

inline ExactV3 ExactDifference(const ExactP3& a, const ExactP3& b) {
  return {ExactNumber(a[0]) - ExactNumber(b[0]), ExactNumber(a[1]) - ExactNumber(b[1]),
          ExactNumber(a[2]) - ExactNumber(b[2])};
}
inline ExactV3 ExactCross(const ExactV3& u, const ExactV3& v) {
  return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}
inline ExactNumber ExactDot(const ExactV3& u, const ExactV3& v) {
  return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
}

// The sign of det[a − d; b − d; c − d]: positive when d lies below the plane through a, b, c
// (counterclockwise seen from above), as Orient3D.
inline int ExactOrient3(const ExactP3& a, const ExactP3& b, const ExactP3& c, const ExactP3& d) {
  return ExactDot(ExactDifference(a, d), ExactCross(ExactDifference(b, d), ExactDifference(c, d)))
      .sign();
}

inline bool ExactCollinear(const ExactP3& a, const ExactP3& b, const ExactP3& c) {
  const ExactV3 n = ExactCross(ExactDifference(b, a), ExactDifference(c, a));
  return n[0].sign() == 0 && n[1].sign() == 0 && n[2].sign() == 0;
}

// p in the closed segment, triangle or tetrahedron of the given corners (Carathéodory: a point of
// a 3D hull lies in one of these over the points).
inline bool ExactInSegment(const ExactP3& p, const ExactP3& a, const ExactP3& b) {
  if (!ExactCollinear(a, b, p)) return false;
  return ExactDot(ExactDifference(p, a), ExactDifference(p, b)).sign() <= 0;
}
inline bool ExactInTriangle(const ExactP3& p, const ExactP3& a, const ExactP3& b,
                            const ExactP3& c) {
  const ExactV3 n = ExactCross(ExactDifference(b, a), ExactDifference(c, a));
  if (ExactDot(n, ExactDifference(p, a)).sign() != 0) return false;
  if (n[0].sign() == 0 && n[1].sign() == 0 && n[2].sign() == 0)
    return ExactInSegment(p, a, b) || ExactInSegment(p, b, c) || ExactInSegment(p, a, c);
  const std::array<const ExactP3*, 3> corner = {&a, &b, &c};
  for (std::size_t k = 0; k < 3; ++k) {
    const ExactV3 side = ExactCross(ExactDifference(*corner[(k + 1) % 3], *corner[k]),
                                    ExactDifference(p, *corner[k]));
    if (ExactDot(side, n).sign() < 0) return false;
  }
  return true;
}
inline bool ExactInTetrahedron(const ExactP3& p, const ExactP3& a, const ExactP3& b,
                               const ExactP3& c, const ExactP3& d) {
  const int whole = ExactOrient3(a, b, c, d);
  if (whole == 0) return false;  // flat: its triangles are tried on their own
  return ExactOrient3(a, b, c, p) * whole >= 0 && ExactOrient3(a, b, p, d) * whole >= 0 &&
         ExactOrient3(a, p, c, d) * whole >= 0 && ExactOrient3(p, b, c, d) * whole >= 0;
}

// Whether p lies in the hull of the points, tried over all their segments, triangles and
// tetrahedra: for small sets only.
inline bool ExactInHull(const ExactP3& p, const std::vector<ExactP3>& points) {
  const std::size_t n = points.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (points[i] == p) return true;
    for (std::size_t j = i + 1; j < n; ++j) {
      if (ExactInSegment(p, points[i], points[j])) return true;
      for (std::size_t k = j + 1; k < n; ++k) {
        if (ExactInTriangle(p, points[i], points[j], points[k])) return true;
        for (std::size_t l = k + 1; l < n; ++l)
          if (ExactInTetrahedron(p, points[i], points[j], points[k], points[l])) return true;
      }
    }
  }
  return false;
}

}  // namespace shapemeasure
