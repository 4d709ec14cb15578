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
// form a farther pair. Along d3 every point is projected. Every projection is d·P = dx·x + dy·y +
// dz·z, direction first; the angle-search tools' x·dx + y·dy + z·dz gives the same values, but
// where a NaN direction (from a NaN coordinate) meets a NaN coordinate, d·P takes the direction's
// NaN, and its sign.
//
// Every formula is evaluated in the order written here, products and sums left to right, in plain
// double arithmetic: the printed digits, and which of two nearly equal pairs wins, depend on it.
#pragma once

#include <array>
#include <optional>

#include "points/box.hpp"
#include "points/pointlist.hpp"

namespace shapemeasure {

// The box, or nothing when no two points are farther apart than 0 (a single point, coincident
// points, or coordinates whose distances are all NaN): then no axis can be formed.
// The points in either layout (pointlist.hpp); a PointList is taken as its columns.
std::optional<Box> FindDiameterBox(const PointColumns& points);
std::optional<Box> FindDiameterBox(const PointRows<3>& points);

// The roles of the axes (byRole of PrintBox): d1 the diameter (long), d2 the widest pair across it
// (intermediate), d3 the rest (short).
inline constexpr std::array<int, 3> kDiameterBoxByRole = {2, 1, 0};

// What meshaxes prints: the box, or where none can be formed the box of the first point.
inline void PrintDiameterBox(const PointList& points) {
  if (const auto box = FindDiameterBox(points))
    PrintBox(*box, kDiameterBoxByRole);
  else
    PrintPointBox(points);
}

}  // namespace shapemeasure
