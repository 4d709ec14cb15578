// The oriented rectangle of a 2D point list by angle search.
//
// Directions θ = 0, step, step + step, ... below π are tried in turn. In the frame of θ, with
// c = cos θ and s = sin θ, a point (x, y) has u = x·c + y·s and v = y·c − x·s; the frame is a
// rotation, so it keeps the turning sense of x towards y. Order "sl" keeps the direction whose
// u-extent is least (u becomes the short axis); order "ls" keeps the one whose v-extent is greatest
// (v becomes the long axis). Ties keep the earlier direction; θ = 0 is kept whatever its extent.
//
// Every formula is evaluated in the order written here, in plain double arithmetic.
#pragma once

#include <cmath>
#include <string_view>

#include "pointlist.hpp"
#include "pointtool.hpp"
#include "rectangle.hpp"

inline Rectangle SearchRectangle(const PointList& points, double step, bool shortAxisFirst) {
  const double* x = points.x.data();
  const double* y = points.y.data();
  const std::size_t n = points.size();
  Rectangle kept{};
  SweepAngles(step, kPi, [&](double theta) {
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    double umin = x[0] * c + y[0] * s;
    double umax = umin;
    double vmin = y[0] * c - x[0] * s;
    double vmax = vmin;
    for (std::size_t k = 1; k < n; ++k) {
      const double u = x[k] * c + y[k] * s;
      const double v = y[k] * c - x[k] * s;
      if (u < umin) umin = u;
      if (u > umax) umax = u;
      if (v < vmin) vmin = v;
      if (v > vmax) vmax = v;
    }
    const double width = shortAxisFirst ? umax - umin : vmax - vmin;
    const bool improves = shortAxisFirst ? width < kept.width : width > kept.width;
    if (theta < step / 2 || improves) kept = {width, umin, umax, vmin, vmax, s, c};
  });
  return kept;
}
