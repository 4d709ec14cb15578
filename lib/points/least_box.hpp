// The least-volume oriented box of 3D points.
//
// Method: Jylänki's ("An Exact Algorithm for Finding Minimum Oriented Bounding Boxes", 2015),
// built on O'Rourke's theorem (1985) that a least box has two adjacent faces each flush with an
// edge of the convex hull. The box orientations visited are those that edges of the hull
// (convex_hull3.hpp) fix, where an edge is flush with a face of normal u when u is perpendicular
// to the edge and lies on the arc of the edge's normals (between its two faces' normals, either
// way round, since a box has faces on both sides):
//   A  a face of the box flush with a face of the hull, and an adjacent box face flush with an
//      edge;
//   B  two opposite box faces flush with two edges (their common perpendicular), and an adjacent
//      box face flush with a third edge;
//   C  three mutually adjacent box faces flush with three edges (a quadratic in one angle).
// O'Rourke's theorem leaves one free angle between such orientations; that the least volume along
// it lies at an orientation of A, B or C is Jylänki's conjecture, borne out by his searches and by
// this library's tests (never larger than a fine angle search). Each orientation's extents are
// measured over the hull's vertices; the least volume's axes are measured again over all points.
// The pairs and triples of edges are pruned by bounds on their normal arcs, each shown sound where
// it is applied (least_box.cpp). Cost: O(e²) pair tests and O(Σ s²) triples for e hull edges with
// s edges whose arcs can be perpendicular to a given one (about √e on round shapes), each box
// measured by ascents over the hull's surface from the corners where the last ones ended.
//
// Reach: hulls of up to kExactHullVertices vertices, whose search takes about 0.45 s at 1000
// vertices on the development machine (0.1 s at 400, 1.3 s at 2000: about as h² for h hull
// vertices). Beyond, the box is the smaller of
//   - the same search over the hull of the points quickhull took first (its first
//     kExactHullVertices vertices, each the farthest above a face when taken), re-measured over
//     all points, and
//   - SearchBox at 0.25 degrees with the axis order "sil", the box of `meshaxes_sil file 0.25`,
// so it is never larger than that box.
//
// Degenerate sets: all points equal give no box (PrintPointBox); collinear points a box along
// the segment, coplanar points the least-area rectangle of the polygon (a side flush with one of
// its edges, Freeman and Shapira), with extent 0 across the flat directions (where the points'
// projections there differ by rounding only; otherwise, as for points collinear to within
// rounding whose directions rounding loses, the measured extents, and the angle search's box
// where it is smaller).
//
// Axes: d1 short, d2 intermediate, d3 = d2 × d1 long (roles by the extents measured over all
// points, byRole as PrintBox takes it). Projections as ProjectPoints (box.hpp) computes them.
// Non-finite coordinates are refused: Fault::kNotFiniteCoordinate (convex_hull3.hpp).
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "core/error.hpp"
#include "points/box.hpp"
#include "points/pointlist.hpp"

namespace shapemeasure {

inline constexpr std::size_t kExactHullVertices = 1000;

struct LeastVolumeBox {
  Box box;
  std::array<int, 3> byRole;
  bool exact;  // false where the hull was beyond reach and the smaller box of the two was taken
};

// Nothing when all points are equal. The points may not be empty. exactLimit lowers the reach
// (the tests use it to reach the other path on small sets).
Result<std::optional<LeastVolumeBox>> FindLeastVolumeBox(
    const PointColumns& points, std::size_t exactLimit = kExactHullVertices);
Result<std::optional<LeastVolumeBox>> FindLeastVolumeBox(
    const PointRows<3>& points, std::size_t exactLimit = kExactHullVertices);

// What meshaxes_volume prints: the box, or where all points are equal the box of the first point;
// nothing is printed on a failure. The hull and its search hold about 100 bytes a point besides
// the points themselves, and throw std::bad_alloc where they cannot be had (RunPointTool reports
// it).
inline Status PrintLeastVolumeBox(const PointList& points) {
  const auto box = FindLeastVolumeBox(points);
  if (!box) return box.failure();
  if (box.value())
    PrintBox(box.value()->box, box.value()->byRole);
  else
    PrintPointBox(points);
  return {};
}

}  // namespace shapemeasure
