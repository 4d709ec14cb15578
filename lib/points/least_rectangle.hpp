// least_rectangle — the least-area and the least-width rectangles of 2D points, by rotating
// calipers over the edges of their exact convex hull (convex_hull2.hpp).
//
// A least-area rectangle has a side flush with an edge of the hull (Freeman and Shapira), and the
// least width is reached across an edge, so the candidate directions are exactly the hull's
// edges. For edge i, from vertex p = h[i] to q = h[i + 1] (counterclockwise), with e = q − p and
// L = e·e, three calipers advance round the hull, each stopping at its first greatest value: the
// vertex a farthest from the edge's line, cross(e, h[a] − p) = C, and the vertices r and l of the
// greatest and least e·(h[k] − p), whose difference is the span S. The edge's width is C / √L and
// its rectangle's area C·S / L. The least candidate wins, the first edge in the hull's order on a
// tie.
//
// Exactness: when the hull's coordinates are integers of magnitude at most 2^25 up to one power
// of two 2^k, -150 <= k <= 120 (outlines of labels, pixel coordinates, their halves and quarters),
// C, S and L are exact in doubles and the candidates are compared exactly (C_i²·L_j against
// C_j²·L_i, C_i·S_i·L_j against C_j·S_j·L_i, with products exact as expansions), so the chosen
// edge is exactly a least one. Otherwise the candidates are compared
// as evaluated in doubles, from the rounded edge vectors: the chosen edge's exact width is within
// 64·2^-53·D of the least, its exact area within 64·2^-53·D² of the least, D being twice the
// greatest magnitude of a hull coordinate.
//
// The rectangle: the frame of rectangle.hpp with the short axis u. For the width, u is the
// normal n = (e_y, −e_x)/√L of the chosen edge, e turned a quarter turn from y to x as contouraxes
// turns its long axis, and v runs along e; the side along n is the least width. For the area the
// same frame when C <= S (across the edge is the short side), otherwise u along e and v along −n.
// The extents are those of the hull's vertices in that frame, evaluated as rectangle.hpp writes
// its formulas; every input point lies within them up to the rounding of its projection (at most
// 4·2^-53·(|x| + |y|) + 4·2^-1074 on each axis, the last term for products that underflow). With
// two hull vertices (collinear points) the width is 0, u taken at the first vertex (the other's
// projection lies within 4·2^-53·D of it), and the long side is the segment; with one (all points
// equal) there is no rectangle.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "core/error.hpp"
#include "points/convex_hull2.hpp"
#include "points/pointlist.hpp"
#include "points/rectangle.hpp"

namespace shapemeasure {

enum class RectangleMeasure { kArea, kWidth };

// The rectangle, or nothing when all points are equal; Fault::kNotFiniteCoordinate as the hull.
// The points in either layout (pointlist.hpp); a PointList is taken as its columns.
Result<std::optional<Rectangle>> FindLeastRectangle(const PointColumns& points,
                                                    RectangleMeasure measure);
Result<std::optional<Rectangle>> FindLeastRectangle(const PointRows<2>& points,
                                                    RectangleMeasure measure);

// What contouraxes_area and contouraxes_width print: the rectangle, or where all points are equal
// the rectangle of the first point; nothing is printed on a failure.
inline Status PrintLeastRectangle(const PointList& points, RectangleMeasure measure) {
  auto rectangle = FindLeastRectangle(points, measure);
  if (!rectangle) return rectangle.failure();
  if (rectangle.value())
    PrintRectangle(*rectangle.value());
  else
    PrintPointRectangle(points);
  return {};
}

// The index i of the chosen edge h[i] → h[i + 1] of a hull of three vertices or more.
std::size_t LeastEdge(const std::vector<Point2>& hull, RectangleMeasure measure);
// The rectangle on edge i of a hull of two vertices or more, as described above.
Rectangle RectangleOnEdge(const std::vector<Point2>& hull, std::size_t i, RectangleMeasure measure);

}  // namespace shapemeasure
