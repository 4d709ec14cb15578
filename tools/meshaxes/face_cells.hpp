// face_cells — which of the side cells along an edge of a cube's face a direction falls in, for
// the sorts of points by their direction from the centre (extreme_finder.cpp, cone_tree.cpp).
#pragma once

#include <algorithm>
#include <cstddef>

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
