// The convex hull of 3D points, with exact orientation tests.
//
// Method: quickhull (Barber, Dobkin, Huhdanpaa 1996) with every decision taken by the exact sign
// of Orient3D (predicates.hpp) and never by a tolerance. An initial tetrahedron of four points far
// apart; each point outside it is kept in the outside list of one face it lies strictly above.
// A face's farthest outside point (largest |Orient3D|, a heuristic only) is added next: the faces
// it lies strictly above are found by a walk over neighbours from that face, they form a disc whose
// rim (the horizon) is joined to the point by new faces, and the outside points of the removed
// faces go to a new face they lie strictly above, or are dropped, lying inside or on the new hull.
// No point is lost that way: a point strictly above a removed face and outside the new hull sees
// a new face, since the old hull lies on or below the removed face's plane. Cost: O(n log n)
// expected on usual sets, O(n·h) at worst for h hull vertices, plus one pass over the points.
//
// Output: the hull's vertices (input indices, ascending), its faces (triangles of input indices,
// counterclockwise seen from outside, covering the surface) and its edges, each once with the two
// faces that share it. Adjacent faces may be coplanar (a square side is two triangles). The
// vertices are the hull's corners only, the points on three or more planes of its faces; a face's
// corner can also be a point inside an edge or a face of the hull, when quickhull took it before
// the points that put it there. Duplicated points give one point, the first taken.
//
// Degenerate sets are answered by the dimension of their affine hull:
//   0  all points equal: vertices = {0}, no edge, no face;
//   1  collinear: vertices = the two ends of the segment, one edge, no face;
//   2  coplanar: vertices = the polygon's corners in cycle order, edges between cycle neighbours
//      (the last back to the first), no face; Plane holds three of the input's points that span
//      the plane;
//   3  the polyhedron above.
// Below dimension 3, points inside the segment or inside an edge of the polygon are never vertices.
//
// Every decision is exact for any finite coordinates (predicates.hpp); the rounded measures
// (squared distances, |Orient3D|) only choose which point comes next. Non-finite coordinates are
// refused:
//   Fault::kNotFiniteCoordinate
#pragma once

#include <array>
#include <cstddef>
#include <limits>
#include <vector>

#include "core/error.hpp"
#include "points/pointlist.hpp"

namespace shapemeasure {

inline constexpr std::size_t kNoFace = std::numeric_limits<std::size_t>::max();

struct HullEdge {
  std::size_t from, to;  // input indices
  // The face where the edge runs from → to, and the one where it runs to → from (kNoFace below
  // dimension 3).
  std::size_t leftFace = kNoFace, rightFace = kNoFace;
};

struct ConvexHull3 {
  int dimension = 0;
  std::vector<std::size_t> vertices;
  std::vector<std::array<std::size_t, 3>> faces;
  std::vector<HullEdge> edges;
  std::array<std::size_t, 3> plane{};  // dimension 2: three input points spanning the plane
  bool complete = true;                // false when the vertex limit stopped the building
};

// vertexLimit: where the hull would take more vertices than this, the building stops there and
// returns the hull of the points taken so far (complete = false), a convex polyhedron inside the
// true hull. The points may not be empty.
Result<ConvexHull3> ConvexHull(const PointColumns& points,
                               std::size_t vertexLimit = std::numeric_limits<std::size_t>::max());
Result<ConvexHull3> ConvexHull(const PointRows<3>& points,
                               std::size_t vertexLimit = std::numeric_limits<std::size_t>::max());

}  // namespace shapemeasure
