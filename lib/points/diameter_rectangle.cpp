/*
 * Builds the rectangle from the farthest pair in one template serving both point layouts: the pair
 * fixes the axes and long extent, a pass over the points the short one.
 */
#include "points/diameter_rectangle.hpp"

#include <cmath>
#include <cstddef>

#include "points/farthest_pair.hpp"

namespace shapemeasure {

namespace {

template <std::size_t Stride>
std::optional<Rectangle> FindDiameterRectangleIn(const PointView<Stride>& points) {
  const Coordinates<Stride> x = points.x, y = points.y;
  const std::size_t n = points.size();

  const FarthestPair pair = FindFarthestPair(points.x, points.y);
  // Returning here also keeps an empty list from reaching x[0] below.
  if (!pair.found) return std::nullopt;
  const std::size_t I = pair.i, J = pair.j;

  const double D = std::sqrt(pair.q);
  // For I = (3, 4) and J = (0, 0), D = 5, P = 0.8, Q = -0.6, giving tI = 5 and tJ = 0.
  const double P = (y[I] - y[J]) / D;
  const double Q = -(x[I] - x[J]) / D;

  Rectangle r{};
  r.c = P;
  r.s = Q;
  const double tI = -x[I] * Q + y[I] * P;
  const double tJ = -x[J] * Q + y[J] * P;
  r.vmin = tI > tJ ? tJ : tI;
  r.vmax = tI > tJ ? tI : tJ;
  r.width = r.vmax - r.vmin;

  // Starting both bounds at point 0 keeps umin <= umax, so a new least cannot also be a new
  // greatest; a later NaN changes neither.
  r.umin = x[0] * P + y[0] * Q;
  r.umax = r.umin;
  for (std::size_t k = 1; k < n; ++k) {
    const double w = x[k] * P + y[k] * Q;
    if (w < r.umin)
      r.umin = w;
    else if (w > r.umax)
      r.umax = w;
  }
  return r;
}

}  // namespace

std::optional<Rectangle> FindDiameterRectangle(const PointColumns& points) {
  return FindDiameterRectangleIn(points);
}
std::optional<Rectangle> FindDiameterRectangle(const PointRows<2>& points) {
  return FindDiameterRectangleIn(points);
}

}  // namespace shapemeasure
