// face_cells — the cells of directions on the faces of a cube around the origin, shared by the
// direction cells of extreme_finder.cpp and the cone tree (cone_tree.cpp): which of the side cells
// along an edge of a face a direction falls in, the axes a face's cells run along, and the
// direction of a cell's centre.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace shapemeasure {

// The cell, 0 to side − 1, of a direction's component across a face whose own component has
// magnitude `along` (> 0): (component + along) · scale with scale = side / (2 · along), clamped.
// For a subnormal `along` the scale overflows, and a component of −along then gives 0 · ∞, a NaN:
// cell 0 is taken there, as for any value at or below 0, since converting a NaN to an integer is
// undefined. Any cell is sound: the sorts only group points, and every bound and list is made from
// the points themselves.
inline std::size_t FaceCell(double component, double along, double scale, std::size_t side) {
  const double at = (component + along) * scale;
  return at > 0 ? static_cast<std::size_t>(std::min(at, double(side - 1))) : 0;
}

// The other two axes of the faces across `axis`, in a fixed order: a cell's (i, j) run along them.
inline std::array<std::size_t, 2> Others(std::size_t axis) {
  return {axis == 0 ? std::size_t{1} : std::size_t{0}, axis == 2 ? std::size_t{1} : std::size_t{2}};
}

// The unit direction (up to rounding) of the centre of cell (i, j) of `face` (2·axis for the
// positive side, 2·axis + 1 for the negative) at a level of `side` × `side` cells a face.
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

}  // namespace shapemeasure
