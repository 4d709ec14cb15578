// direction_index — the cells of directions on the faces of a cube around the origin, and the copy
// of a point set sorted by them, shared by the extreme finder's lists (extreme_finder.cpp) and the
// cone tree (cone_tree.cpp).
//
// A direction's face is the axis and sign of its largest component (the first such axis), its cell
// the square that the other two components, divided by that one, fall in, side × side squares to a
// face. A cell's key is face · side² plus the Z-order (Morton) number of its square: the bits of i
// and j in turn, highest first, i's above j's, so that the keys of the cells of any aligned square
// of 2^k × 2^k cells run consecutively. The two engines sort by these keys with grids and passes
// of their own (each measured where it is made); the copy they sort into, its index back to the
// input, and the rule that a zero extreme takes its bits from the first point in input order that
// projects to zero, are here.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "core/pages.hpp"

namespace shapemeasure {

namespace projection {

// The cell, 0 to side − 1, of a direction's component across a face whose own component has
// magnitude `along` (> 0): (component + along) · scale with scale = side / (2 · along), clamped.
// For a subnormal `along` the scale overflows, and a component of −along then gives 0 · ∞, a NaN:
// cell 0 is taken there, as for any value at or below 0, since converting a NaN to an integer is
// undefined. Any cell is sound: the sorts only group points, the lists of a cell are tested on a
// square widened far beyond this rounding, and every bound and list is made from the points.
inline std::size_t FaceCell(double component, double along, double scale, std::size_t side) {
  const double at = (component + along) * scale;
  return at > 0 ? static_cast<std::size_t>(std::min(at, double(side - 1))) : 0;
}

// The other two axes of the faces across `axis`, in a fixed order: a cell's (i, j) run along them.
inline std::array<std::size_t, 2> Others(std::size_t axis) {
  return {axis == 0 ? std::size_t{1} : std::size_t{0}, axis == 2 ? std::size_t{1} : std::size_t{2}};
}

// face: 2·axis for the positive side, 2·axis + 1 for the negative.
struct DirectionCell {
  std::size_t face, i, j;
};

// The cell of v at `side` cells along an edge of a face; the zero vector (the centre of a set
// itself) is given cell (0, 0) of face 0, where any cell bounds it.
inline DirectionCell CellOfDirection(const std::array<double, 3>& v, std::size_t side) {
  // Selects rather than branches: the face of a point in random order is a coin toss (making the
  // cone tree of the sphere of 1e7 points in process, processor time, least of 5: 0.94 to 0.97 s
  // instead of 1.05 to 1.07 s).
  const double x = std::fabs(v[0]), y = std::fabs(v[1]), z = std::fabs(v[2]);
  const bool yLargest = y > x, zLargest = z > std::max(x, y);
  const double along = zLargest ? z : std::max(x, y);
  if (!(along > 0)) return {0, 0, 0};
  const double first = zLargest ? v[0] : (yLargest ? v[0] : v[1]);   // Others(axis)[0]
  const double second = zLargest ? v[1] : (yLargest ? v[2] : v[2]);  // Others(axis)[1]
  const double largest = zLargest ? v[2] : (yLargest ? v[1] : v[0]);
  const std::size_t axis = zLargest ? 2 : (yLargest ? 1 : 0);
  const double scale = 0.5 * double(side) / along;
  return {2 * axis + (largest < 0 ? 1 : 0), FaceCell(first, along, scale, side),
          FaceCell(second, along, scale, side)};
}

// The bits of x at the even places of the result, and back: a Z-order number interleaves two such.
inline std::uint32_t Spread(std::uint32_t x) {
  x = (x | x << 8) & 0x00ff00ffu;
  x = (x | x << 4) & 0x0f0f0f0fu;
  x = (x | x << 2) & 0x33333333u;
  return (x | x << 1) & 0x55555555u;
}
inline std::uint32_t Compact(std::uint32_t x) {
  x &= 0x55555555u;
  x = (x | x >> 1) & 0x33333333u;
  x = (x | x >> 2) & 0x0f0f0f0fu;
  x = (x | x >> 4) & 0x00ff00ffu;
  return (x | x >> 8) & 0x0000ffffu;
}

// The key of a cell at `side` (a power of two, at most 2^14 with 6 · side² within 32 bits) cells
// along an edge of a face.
inline std::uint32_t KeyOf(const DirectionCell& cell, std::size_t side) {
  return static_cast<std::uint32_t>(cell.face * side * side) |
         (Spread(static_cast<std::uint32_t>(cell.i)) << 1 |
          Spread(static_cast<std::uint32_t>(cell.j)));
}

// The unit direction (up to rounding) of the centre of cell (i, j) of `face` at a level of
// `side` × `side` cells a face.
inline std::array<double, 3> CellCentre(std::size_t face, double i, double j, double side) {
  const std::size_t a = face / 2;
  const auto [b, c] = Others(a);
  std::array<double, 3> center{};
  center[a] = face % 2 ? -1.0 : 1.0;
  center[b] = -1 + 2 * (i + 0.5) / side;
  center[c] = -1 + 2 * (j + 0.5) / side;
  const double length =
      std::sqrt(center[0] * center[0] + center[1] * center[1] + center[2] * center[2]);
  for (double& v : center) v = v / length;
  return center;
}

// The centre of the cell of a key at `side` cells along an edge of a face.
inline std::array<double, 3> CentreOfKey(std::uint32_t key, std::size_t side) {
  const std::size_t cells = side * side;
  const auto morton = static_cast<std::uint32_t>(key % cells);
  return CellCentre(key / cells, double(Compact(morton >> 1)), double(Compact(morton)),
                    double(side));
}

// Counts of cells, count[c + 1] for cell c, into the first position of each cell: start[c].
inline void CountsToStarts(std::uint32_t* counts, std::size_t cells) {
  for (std::size_t c = 0; c < cells; ++c) counts[c + 1] += counts[c];
}

// The points copied in the order of a sort by direction, x, y and z of a point side by side (one
// cache line for the three where a scan of a cell's points is sparse), and each point's index in
// the input: 28 bytes a point.
class DirectionSorted {
 public:
  explicit DirectionSorted(std::size_t n) : xyz_(3 * n), input_(n) {}

  // Point k of the input, (x, y, z), at position `at`.
  void Put(std::size_t at, double x, double y, double z, std::uint32_t k) {
    xyz_[3 * at] = x, xyz_[3 * at + 1] = y, xyz_[3 * at + 2] = z;
    input_[at] = k;
  }

  const double* xyz() const { return xyz_.data(); }
  double* xyz() { return xyz_.data(); }
  const std::uint32_t* input() const { return input_.data(); }
  std::uint32_t* input() { return input_.data(); }

 private:
  ScratchVector<double> xyz_;
  ScratchVector<std::uint32_t> input_;
};

// The zero rule. Equal projections are the same bits but for the sign of a zero, and the one-pass
// loop keeps the first point in input order that reaches the extreme, no later zero replacing it;
// a scan in another order offers each projection with its point's input index, and a zero extreme
// takes the bits of the first zero in input order.
struct FirstZero {
  std::uint32_t at = std::numeric_limits<std::uint32_t>::max();
  double value = 0;

  void Offer(double projection, std::uint32_t inputIndex) {
    if (projection == 0 && inputIndex < at) at = inputIndex, value = projection;
  }
  // The extreme with the bits the one-pass loop gives it, where every zero was offered.
  double Settle(double extreme) const { return extreme == 0 ? value : extreme; }
};

}  // namespace projection

}  // namespace shapemeasure
