// The oriented box of a 3D point list from farthest pairs.
//
// Each pair is the one a visit of all pairs (i, j), i < j, with i in the outer loop and j in the
// inner loop, would keep when a pair replaces the kept one only if its computed value is strictly
// greater: the earliest pair wins a tie and a pair of coincident points is never kept. The searches
// of farthest_pair find it without visiting every pair.
//
//   First pair (I, J): greatest squared distance. With Δ = P_I − P_J, α = atan2(Δy, Δx),
//   β = atan2(Δz, sqrt(Δx² + Δy²)) and d1 = (cα·cβ, sα·cβ, sβ), the unit vector from P_J to P_I.
//   Second pair (I2, J2): greatest squared distance across d1, |Δ|² − (Δ·d1)²; when no pair has
//   a part across d1 (all points on one line) it is the first pair again. With its Δ,
//   γ = atan2(Δx·sα − Δy·cα, Δz·cβ − (cα·Δx + sα·Δy)·sβ) and
//   d2 = (cα·sβ·cγ − sα·sγ, cα·sγ + sα·sβ·cγ, −cβ·cγ).
//   Third axis d3 = d2 × d1 = (cα·sβ·sγ + sα·cγ, sα·sβ·sγ − cα·cγ, −cβ·sγ).
//
// Along d1 and d2 only the two points of the pair are projected: a point beyond either end would
// form a farther pair. Along d3 every point is projected.
//
// Every formula is evaluated in the order written here, products and sums left to right, in plain
// double arithmetic: the printed digits, and which of two nearly equal pairs wins, depend on it.
#pragma once

#include <cmath>
#include <cstddef>
#include <optional>

#include "box.hpp"
#include "farthest_pair.hpp"
#include "pointlist.hpp"

// The box, or nothing when no two points are farther apart than 0 (a single point, coincident
// points, or coordinates whose distances are all NaN): then no axis can be formed.
inline std::optional<Box> FindDiameterBox(const PointList& points) {
  const double* x = points.x.data();
  const double* y = points.y.data();
  const double* z = points.z.data();

  const FarthestPair first = FindFarthestPair(points.x, points.y, points.z);
  if (!first.found) return std::nullopt;
  const std::size_t I = first.i, J = first.j;

  Box box{};
  const auto projectPair = [&](std::size_t axis, std::size_t i, std::size_t j) {
    const auto& d = box.axis[axis];
    const double pI = d[0] * x[i] + d[1] * y[i] + d[2] * z[i];
    const double pJ = d[0] * x[j] + d[1] * y[j] + d[2] * z[j];
    box.min[axis] = pI > pJ ? pJ : pI;
    box.max[axis] = pI > pJ ? pI : pJ;
  };
  const double dx1 = x[I] - x[J];
  const double dy1 = y[I] - y[J];
  const double dz1 = z[I] - z[J];
  const double alpha = std::atan2(dy1, dx1);
  const double h = std::sqrt(dx1 * dx1 + dy1 * dy1);
  const double beta = std::atan2(dz1, h);
  const double ca = std::cos(alpha);
  const double sa = std::sin(alpha);
  const double cb = std::cos(beta);
  const double sb = std::sin(beta);
  box.axis[0] = {ca * cb, sa * cb, sb};
  projectPair(0, I, J);

  // t = ca·cb·Δx + sa·cb·Δy + sb·Δz multiplies (ca·cb) by Δx: the same coefficients, rounded once.
  const FarthestPair second =
      FindFarthestPairAcross(points.x, points.y, points.z, {ca * cb, sa * cb, sb});
  const std::size_t I2 = second.found ? second.i : I;
  const std::size_t J2 = second.found ? second.j : J;

  const double dx2 = x[I2] - x[J2];
  const double dy2 = y[I2] - y[J2];
  const double dz2 = z[I2] - z[J2];
  const double gamma = std::atan2(dx2 * sa - dy2 * ca, dz2 * cb - (ca * dx2 + sa * dy2) * sb);
  const double cg = std::cos(gamma);
  const double sg = std::sin(gamma);
  box.axis[1] = {ca * sb * cg - sa * sg, ca * sg + sa * sb * cg, -cb * cg};
  projectPair(1, I2, J2);

  box.axis[2] = {ca * sb * sg + sa * cg, sa * sb * sg - ca * cg, -cb * sg};
  const Extremes e = ProjectPoints(points, box.axis[2][0], box.axis[2][1], box.axis[2][2]);
  box.min[2] = e.min;
  box.max[2] = e.max;

  for (std::size_t k = 0; k < 3; ++k) box.extent[k] = box.max[k] - box.min[k];
  return box;
}
