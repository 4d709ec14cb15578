// extreme_finder — the least and greatest projection of a 3D point set along the directions that
// the box search asks for, with exactly the values of the one-pass loop (ProjectPoints) but
// touching only the few points that can hold them.
//
// The one-pass loop computes p = x·dx + y·dy + z·dz for every point, left to right in plain double
// arithmetic, and keeps the least and the greatest with strict comparisons, so among equal values
// the first point in input order holds the extreme. Equal doubles are the same bits except for −0
// and +0, so which point holds it shows only in the sign of a zero. ExtremeFinder runs that same
// loop, same formula, same comparisons, over a sub-list of the points that contains every point
// whose computed projection can equal or beat the greatest (or least) along the direction. The
// points left out are strictly below (above), so the value is the same, bit for bit; where the
// sub-list is not in input order, a zero takes its sign from the first point in input order that
// projects to zero, as in the one-pass loop. The sub-lists come from lists of points per cell of
// directions (extreme_finder.cpp), or, for a set of half a million points or more on a shell around
// its centre, from a branch and bound over a tree of cones of points (cone_tree.hpp).
//
// Inputs: the points in either layout (PointView, pointlist.hpp), borrowed: they must outlive the
// finder and stay unchanged. The finder owns its lists, about 200 bytes a point reserved at 7
// levels and 250 at 10 (most of it never touched), made lazily per axis as directions ask for them,
// and, for points in random order, a copy of the points sorted by direction (28 bytes a point); or
// its cone tree, 31 to 39 bytes a point (and 8 more while it is made).
//
// Make answers nothing, and the caller keeps the one-pass loop, when the set is empty or has more
// points than 32-bit indices count, when a coordinate is not finite or of magnitude beyond
// projection_bounds::kLargestCoordinate (a projection or a test could overflow), or when the lists
// or the tree cannot be allocated. No other failure: Along never allocates.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

#include "points/pointlist.hpp"

namespace shapemeasure {

namespace projection {

class ConeTree;

class ExtremeFinder {
 public:
  using Vector = std::array<double, 3>;

  // The levels of direction cells are clamped to 7 (64 × 64 finest cells on each face of the cube,
  // which the default 0 gives) to 10 (512 × 512). More levels cost more to make and shorten the
  // lists that each direction scans.
  static std::optional<ExtremeFinder> Make(const PointColumns& points, std::size_t levels = 0);
  static std::optional<ExtremeFinder> Make(const PointRows<3>& points, std::size_t levels = 0);
  // The levels that cost least for about this many directions on a set of this many points.
  static std::size_t LevelsFor(double directions, std::size_t points);

  // The least and greatest projection along d (of length close to 1), as the one-pass loop
  // computes them.
  std::pair<double, double> Along(const Vector& d);

  // For the tests only, which check how the finder prunes; the tools never ask.
  // Make with the cone tree whatever the set.
  static std::optional<ExtremeFinder> MakeConeTree(const PointColumns& points);
  static std::optional<ExtremeFinder> MakeConeTree(const PointRows<3>& points);
  // Whether the coarse cells are split by blocks of points (input order that follows the shape, or
  // points in random order on a shell around their centre, sorted by direction).
  bool UsesBlocks() const;
  // How many points Along(d) looks at, for d not zero.
  std::size_t Considered(const Vector& d);

  ExtremeFinder(ExtremeFinder&&) noexcept;
  ExtremeFinder& operator=(ExtremeFinder&&) noexcept;
  ~ExtremeFinder();

 private:
  class Engine;
  template <std::size_t Stride>
  static std::optional<ExtremeFinder> MakeIn(const PointView<Stride>& points, std::size_t levels,
                                             bool coneTree);
  explicit ExtremeFinder(std::unique_ptr<Engine> engine);
  explicit ExtremeFinder(std::unique_ptr<ConeTree> tree);
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<ConeTree> tree_;
};

}  // namespace projection

}  // namespace shapemeasure
