// extreme_finder — the least and greatest projection of a 3D point set along the directions that
// the box search asks for, with exactly the values of the one-pass loop (ProjectPoints) but
// touching only the few points that can hold them.
//
// The one-pass loop computes p = x·dx + y·dy + z·dz for every point, left to right in plain double
// arithmetic, and keeps the least and the greatest with strict comparisons, so among equal values
// the first point in input order holds the extreme. Equal doubles are the same bits except for −0
// and +0, so which point holds it shows only in the sign of a zero. ExtremeFinder runs that same
// loop, same formula, same comparisons, over a sub-list of the points in input order that contains
// every point whose computed projection can equal or beat the greatest (or least) along the
// direction. The points left out are strictly below (above), so the result is the same, bit for
// bit. How the sub-lists are made is told in extreme_finder.cpp.
//
// Inputs: the three coordinate arrays, of equal length, borrowed: they must outlive the finder and
// stay unchanged. The finder owns its lists, about 170 bytes a point reserved (most of it never
// touched), made lazily per axis as directions ask for them.
//
// Make answers nothing, and the caller keeps the one-pass loop, when the set is empty or has more
// points than 32-bit indices count, when a coordinate is not finite or of magnitude beyond
// projection_bounds::kLargestCoordinate (a projection or a test could overflow), or when the lists
// cannot be allocated. No other failure: Along never allocates.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <utility>

namespace projection {

class ExtremeFinder {
 public:
  using Vector = std::array<double, 3>;

  static std::optional<ExtremeFinder> Make(const std::array<std::span<const double>, 3>& coords);
  // Make with the levels of direction cells given (clamped to 7 to 10) instead of LevelsFor(n):
  // the finest cells, and so the lists, are the same for any count of points with one level count,
  // so that the tests reach the deep levels on small sets.
  static std::optional<ExtremeFinder> Make(const std::array<std::span<const double>, 3>& coords,
                                           std::size_t levels);
  // The levels Make chooses for n points: 7 (64 × 64 finest cells per face) below about 220,000
  // points, one more for each fourfold count, at most 10.
  static std::size_t LevelsFor(std::size_t n);

  // The least and greatest projection along d (of length close to 1), as the one-pass loop
  // computes them.
  std::pair<double, double> Along(const Vector& d);

  // For the tests only, which check how the finder prunes; the tools never ask.
  // Whether the coarse cells are split by blocks of points (input order that follows the shape).
  bool UsesBlocks() const;
  // How many points Along(d) looks at, for d not zero.
  std::size_t Considered(const Vector& d);

  ExtremeFinder(ExtremeFinder&&) noexcept;
  ExtremeFinder& operator=(ExtremeFinder&&) noexcept;
  ~ExtremeFinder();

 private:
  class Engine;
  explicit ExtremeFinder(std::unique_ptr<Engine> engine);
  std::unique_ptr<Engine> engine_;
};

}  // namespace projection
