// The oriented box shared by the 3D axes tools: three unit axes, the least and greatest projection
// of the points on each, and the nine output lines.
//
// Output, nine lines of "%lg\t%lg\t%lg\n": the extents of the short, intermediate and long axis,
// then the corners t1·d1 + t2·d2 + t3·d3, each coordinate summed in that order. Lines 2 to 5 go
// once round the face at the low end of d1, lines 6 to 9 round the opposite face in the same cycle,
// so the corner on line k + 4 is the corner on line k moved along d1.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>

#include "core/numtext.hpp"
#include "points/pointlist.hpp"

namespace shapemeasure {

struct Extremes {
  double min;
  double max;
};

// Least and greatest projection x·dx + y·dy + z·dz over the points, with strict comparisons, so
// the first point in input order holds an extreme among equal values. A point that lowers the
// least is not compared with the greatest. The list is not empty.
template <std::size_t Stride>
Extremes ProjectPoints(const PointView<Stride>& points, double dx, double dy, double dz) {
  const Coordinates<Stride> x = points.x, y = points.y, z = points.z;
  const std::size_t n = points.size();
  double least = x[0] * dx + y[0] * dy + z[0] * dz;
  double greatest = least;
  for (std::size_t k = 1; k < n; ++k) {
    const double p = x[k] * dx + y[k] * dy + z[k] * dz;
    if (p < least)
      least = p;
    else if (p > greatest)
      greatest = p;
  }
  return {least, greatest};
}

struct Box {
  std::array<double, 3> extent;               // E1, E2, E3
  std::array<double, 3> min, max;             // along d1, d2, d3
  std::array<std::array<double, 3>, 3> axis;  // d1, d2, d3
};

using BoxCorners = std::array<std::array<double, 3>, 8>;

// The eight corners in the order of the output lines: t1·d1 + t2·d2 + t3·d3, each coordinate
// summed in that order.
inline BoxCorners CornersOfBox(const Box& box) {
  const bool atMax[8][3] = {{false, false, false}, {false, false, true}, {false, true, true},
                            {false, true, false},  {true, false, false}, {true, false, true},
                            {true, true, true},    {true, true, false}};
  BoxCorners corners;
  for (std::size_t k = 0; k < 8; ++k) {
    const double t1 = atMax[k][0] ? box.max[0] : box.min[0];
    const double t2 = atMax[k][1] ? box.max[1] : box.min[1];
    const double t3 = atMax[k][2] ? box.max[2] : box.min[2];
    for (std::size_t c = 0; c < 3; ++c)
      corners[k][c] = t1 * box.axis[0][c] + t2 * box.axis[1][c] + t3 * box.axis[2][c];
  }
  return corners;
}

// A line of three numbers, as WriteGeneralLine writes it.
inline constexpr std::size_t kBoxLineBytes = 3 * (kGeneralMaxLength + 1);

// byRole: the index (0, 1, 2 for d1, d2, d3) of the short, intermediate and long axis.
inline void PrintBox(const Box& box, const std::array<int, 3>& byRole) {
  char text[9 * kBoxLineBytes];
  char* end = WriteGeneralLine(text, {box.extent[static_cast<std::size_t>(byRole[0])],
                                      box.extent[static_cast<std::size_t>(byRole[1])],
                                      box.extent[static_cast<std::size_t>(byRole[2])]});
  for (const auto& corner : CornersOfBox(box))
    end = WriteGeneralLine(end, {corner[0], corner[1], corner[2]});
  std::fwrite(text, 1, static_cast<std::size_t>(end - text), stdout);
}

// Without two distinct points there are no axes; the box shrinks to the first point, whose
// coordinates are printed as read rather than through any axis, so no rounding creeps in.
inline void PrintPointBox(const PointList& points) {
  char text[9 * kBoxLineBytes];
  char* end = WriteGeneralLine(text, {0.0, 0.0, 0.0});
  for (int corner = 0; corner < 8; ++corner)
    end = WriteGeneralLine(end, {points.x[0], points.y[0], points.z[0]});
  std::fwrite(text, 1, static_cast<std::size_t>(end - text), stdout);
}

}  // namespace shapemeasure
