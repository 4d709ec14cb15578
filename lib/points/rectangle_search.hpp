// The oriented rectangle of a 2D point list by angle search.
//
// Directions θ = 0, step, step + step, ... below π are tried in turn. In the frame of θ, with
// c = cos θ and s = sin θ, a point (x, y) has u = x·c + y·s and v = y·c − x·s; the frame is a
// rotation, so it keeps the turning sense of x towards y. Order "sl" keeps the direction whose
// u-extent is least (u becomes the short axis); order "ls" keeps the one whose v-extent is greatest
// (v becomes the long axis). Ties keep the earlier direction; θ = 0 is kept whatever its extent.
//
// Every formula is evaluated in the order written here, in plain double arithmetic.
//
// The loop runs over the points that can hold an extreme (RectangleCandidates), in input order: the
// others never reach a least or greatest value, not even in a tie, so the extremes and the point
// holding each (which decides the sign of a zero) are those of a loop over all points. The filter
// is only a saving: where it cannot run (its lists cannot be allocated, or it would keep most of
// the points) the loop runs over all points, with the same result.
#pragma once

#include <cstdint>
#include <optional>

#include "points/pointlist.hpp"
#include "points/pruning.hpp"
#include "points/rectangle.hpp"
#include "points/sweep.hpp"

namespace shapemeasure {

// The search's sweep, θ over a half turn: the bound a step is checked against (CheckAngleStep,
// sweep.hpp).
inline constexpr double kRectangleSweepBound = kPi;

// Past the filter, when the search visits many directions, each direction's four extents come from
// lists of the points that can hold them (cells of directions, halved as long as they hold several
// directions' extents), each list in input order and each loop the one above over fewer points:
// the result is the same bit for bit. The lists cost a few passes over the points per halving, so
// they are made for kCellDirections directions or more (a step of about 11 degrees or less) over
// kCellPoints points or more, and up to kMaxCellDirections directions (a step of about 4e-5
// degrees), whose extents they hold at once. Where their memory fails, or where a first cell
// keeps most of the points (all at one place or on one line) so that the lists would shrink little,
// the one-pass loop runs. Pruning::kAlways makes them whatever the step and the count.
inline constexpr std::uint64_t kCellDirections = 16;
inline constexpr std::uint64_t kCellPoints = 64;
inline constexpr std::uint64_t kMaxCellDirections = std::uint64_t{1} << 22;

// The points in either layout (pointlist.hpp); a PointList is taken as its columns.
Rectangle SearchRectangle(const PointColumns& points, double step, bool shortAxisFirst,
                          Pruning use = Pruning::kWhenWorthIt);
Rectangle SearchRectangle(const PointRows<2>& points, double step, bool shortAxisFirst,
                          Pruning use = Pruning::kWhenWorthIt);

// The points that can hold an extreme u or v in some direction, copied in input order; nothing when
// that would be most of the points (every point lies on the hull of an outline; a coordinate is not
// finite or beyond projection_bounds::kLargestCoordinate), for then the search is cheaper over all
// points; nothing too when its lists cannot be allocated or the points outnumber 32-bit indices.
//
// Let V be points of the set joined into a closed polygon. If a point y is strictly on the inner
// side of every edge of non-zero length, each such edge turns by a positive angle seen from y and
// the others by none; their sum is 2π times the winding number of the polygon around y, so that
// number is at least one, which is impossible outside the convex hull of V. So y lies in the
// hull, however rounding has bent the polygon. If a whole disc of radius m around a point P passes,
// then P·d ≤ max over V of V·d − m for every unit direction d, and with m above twice the rounding
// error of a projection, P's computed u and v are strictly inside those of V: P never holds an
// extreme, not even in a tie, and is dropped.
//
// The polygons join the points farthest along evenly spread directions, in turning order. Two
// rounds: 8 directions drop most of the inside of a filled shape for 8 products per point; 64
// directions, over what is left, most of the rest.
std::optional<PointList> RectangleCandidates(const PointColumns& points);
std::optional<PointList> RectangleCandidates(const PointRows<2>& points);

}  // namespace shapemeasure
