// convex_hull2 — the exact convex hull of 2D points given as doubles.
//
// Method: Andrew's monotone chain. The points are sorted by x, then y (exact comparisons), equal
// points kept once, and the lower and upper chains built with the exact orientation test Orient2D
// (predicates.hpp): a point of a chain is dropped when it does not turn strictly counterclockwise,
// so every hull vertex is a strict corner and every input point lies inside or on the hull.
//
// Output: the hull's vertices as the input's coordinates, counterclockwise, from the least point
// in (x, y) order (the least x, of those the least y), without collinear vertices and without
// repeats. Defined answers for the degenerate sets: no point gives none; one point, or all points
// equal, gives that point; points all on one line give the two ends of their segment, the least
// first.
//
// Exact for any finite doubles, since Orient2D is. The coordinates are first scaled by one power
// of two (exactly, and undone on output) into the range of Orient2D's fast evaluation where their
// magnitudes allow it (the largest at most about 2^580 times the least nonzero one), so that sets
// of very small or very large coordinates do not take its slow wide-integer path at every test.
// Before sorting, Akl and Toussaint's filter drops the points strictly inside the polygon of the
// points extreme along eight directions (exact tests too), which no vertex can be.
//
// Failure: Fault::kNotFiniteCoordinate when any coordinate is NaN or infinite.
#pragma once

#include <array>
#include <vector>

#include "core/error.hpp"
#include "points/pointlist.hpp"

namespace shapemeasure {

using Point2 = std::array<double, 2>;

// The points in either layout (pointlist.hpp); a PointList is taken as its columns.
Result<std::vector<Point2>> ConvexHull2(const PointColumns& points);
Result<std::vector<Point2>> ConvexHull2(const PointRows<2>& points);

}  // namespace shapemeasure
