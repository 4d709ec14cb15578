// farthest_pair — the pair of points that a visit of every pair would keep, found without visiting
// them all.
//
// Each search returns, bit for bit, what this loop over the n points returns:
//
//   best = 0, nothing kept
//   for i = 0 .. n − 2, for j = i + 1 .. n − 1:
//     q = value of (i, j); when q > best: best = q, keep (i, j)
//
// The value of a pair is computed from Δ = P_i − P_j (Δx = x_i − x_j, ...) in plain double
// arithmetic, each product and sum in the order written:
//   FindFarthestPair, 2D         q = Δx·Δx + Δy·Δy
//   FindFarthestPair, 3D         q = Δx·Δx + Δy·Δy + Δz·Δz
//   FindFarthestPairAcross(d)    t = d0·Δx + d1·Δy + d2·Δz;  q = Δx·Δx + Δy·Δy + Δz·Δz − t·t
// So the kept pair has the strictly greatest computed value, and among pairs of equal value the
// earliest one (lowest i, then lowest j). A pair of coincident points or a NaN value is never kept,
// and nothing is kept when no value exceeds 0. The coordinates of each axis are equally many.
//
// A pair is skipped only when an upper bound of its computed value, made conservative under
// rounding, lies strictly below the value of a pair already evaluated; every pair not skipped is
// evaluated with the formula above, so rounding decides between nearly equal pairs exactly as in
// the loop. The work is then close to n log n for point sets whose farthest pairs stand out, even
// when every point lies on the convex hull (a circle, a sphere). It approaches the loop's n²/2
// where bounds cannot separate the pairs: huge numbers of pairs within about 1e-11 of the greatest
// value, or, for the search across d, points within rounding of a line along d. Inputs outside the
// range the bounds are proven for (an infinite coordinate, a magnitude above 2^500, all points
// within 2^-400 of each other) take the loop itself; points with a NaN coordinate are left out,
// since every value they take part in is NaN.
//
// Nothing fails: the coordinates are only read, and the searches' own arrays, when the memory for
// one cannot be had, give way to the loop itself, which needs none (slower, the same pair). No
// exception leaves a search.
#pragma once

#include <array>
#include <cstddef>

#include "points/pointlist.hpp"

namespace shapemeasure {

struct FarthestPair {
  bool found = false;  // some pair has a value above 0
  std::size_t i = 0;   // the kept pair, i < j; 0 and 0 when nothing is kept
  std::size_t j = 0;
  double q = 0;  // its computed value; 0 when nothing is kept
};

// The coordinates in either layout (pointlist.hpp): PointList's columns (a column converts to
// Coordinates<1>) or the rows of an (n, 2) or (n, 3) array.
FarthestPair FindFarthestPair(Coordinates<1> x, Coordinates<1> y);
FarthestPair FindFarthestPair(Coordinates<2> x, Coordinates<2> y);
FarthestPair FindFarthestPair(Coordinates<1> x, Coordinates<1> y, Coordinates<1> z);
FarthestPair FindFarthestPair(Coordinates<3> x, Coordinates<3> y, Coordinates<3> z);
FarthestPair FindFarthestPairAcross(Coordinates<1> x, Coordinates<1> y, Coordinates<1> z,
                                    const std::array<double, 3>& d);
FarthestPair FindFarthestPairAcross(Coordinates<3> x, Coordinates<3> y, Coordinates<3> z,
                                    const std::array<double, 3>& d);

}  // namespace shapemeasure
