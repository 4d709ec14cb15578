// The oriented rectangle of a 2D point list from its farthest pair.
//
// The kept pair is the one a visit of all pairs (i, j), i < j, with i in the outer loop and j in
// the inner loop, would keep when a pair replaces the kept one only if its squared distance is
// strictly greater: the earliest pair wins a tie and a pair of coincident points is never kept
// (FindFarthestPair finds it without visiting every pair). With D the distance of the kept pair
// (I, J), P = (y_I − y_J) / D and Q = −(x_I − x_J) / D, a point has w = x·P + y·Q across the pair
// (the short axis) and t = −x·Q + y·P along it (the long axis, from J towards I).
//
// Along the long axis only the pair itself is projected: no point can lie beyond the ends of the
// farthest pair. Across it every point is projected, with strict comparisons, and a point that
// lowers the least w is not compared with the greatest.
//
// The result is a Rectangle whose direction (c, s) is (P, Q): its u is w and its v is t.
//
// Every formula is evaluated in the order written here, products and sums left to right, in plain
// double arithmetic.
#pragma once

#include <optional>

#include "points/pointlist.hpp"
#include "points/rectangle.hpp"

namespace shapemeasure {

// The rectangle, or nothing when no two points are farther apart than 0 (a single point,
// coincident points, or coordinates whose distances are all NaN): then no axis can be formed.
// The points in either layout (pointlist.hpp); a PointList is taken as its columns.
std::optional<Rectangle> FindDiameterRectangle(const PointColumns& points);
std::optional<Rectangle> FindDiameterRectangle(const PointRows<2>& points);

// What contouraxes prints: the rectangle, or where none can be formed the rectangle of the first
// point.
inline void PrintDiameterRectangle(const PointList& points) {
  if (const auto rectangle = FindDiameterRectangle(points))
    PrintRectangle(*rectangle);
  else
    PrintPointRectangle(points);
}

}  // namespace shapemeasure
