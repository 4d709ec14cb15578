// The oriented rectangle shared by the 2D axes tools, and its five output lines.
//
// The frame of the rectangle is a rotation of the x, y frame by the direction (c, s): a point
// (x, y) has u = x·c + y·s along the short axis and v = y·c − x·s along the long axis, and a
// corner (u, v) lies at x = u·c − v·s, y = u·s + v·c.
//
// Output, five lines of "%lg\t%lg\n": the side along u, the side along v, then the corners
// (umin, vmin), (umax, vmin), (umax, vmax), (umin, vmax): once round the rectangle in the turning
// sense from x to y, the first corner not repeated.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>

#include "core/numtext.hpp"
#include "points/pointlist.hpp"

namespace shapemeasure {

struct Rectangle {
  double width;  // the extent that chose the direction
  double umin, umax, vmin, vmax;
  double s, c;
};

// The sides along u and v, as the first output line gives them.
inline std::array<double, 2> SidesOf(const Rectangle& r) {
  return {r.umax - r.umin, r.vmax - r.vmin};
}

// The four corners (x, y) in the order of the output lines.
inline std::array<std::array<double, 2>, 4> CornersOfRectangle(const Rectangle& r) {
  const double uv[4][2] = {{r.umin, r.vmin}, {r.umax, r.vmin}, {r.umax, r.vmax}, {r.umin, r.vmax}};
  std::array<std::array<double, 2>, 4> corners;
  for (std::size_t k = 0; k < 4; ++k) {
    const auto [u, v] = uv[k];
    corners[k] = {u * r.c - v * r.s, u * r.s + v * r.c};
  }
  return corners;
}

// A line of two numbers, as WriteGeneralLine writes it.
inline constexpr std::size_t kRectangleLineBytes = 2 * (kGeneralMaxLength + 1);

inline void PrintRectangle(const Rectangle& r) {
  const auto sides = SidesOf(r);
  char text[5 * kRectangleLineBytes];
  char* end = WriteGeneralLine(text, {sides[0], sides[1]});
  for (const auto& [x, y] : CornersOfRectangle(r)) end = WriteGeneralLine(end, {x, y});
  std::fwrite(text, 1, static_cast<std::size_t>(end - text), stdout);
}

// Without two distinct points there are no axes; the rectangle shrinks to the first point, whose
// coordinates are printed as read rather than through any axis, so no rounding creeps in.
inline void PrintPointRectangle(const PointList& points) {
  char text[5 * kRectangleLineBytes];
  char* end = WriteGeneralLine(text, {0.0, 0.0});
  for (int corner = 0; corner < 4; ++corner)
    end = WriteGeneralLine(end, {points.x[0], points.y[0]});
  std::fwrite(text, 1, static_cast<std::size_t>(end - text), stdout);
}

}  // namespace shapemeasure
