// The point tools' literal algorithms, kept as the reference that the fast paths must match byte
// for byte: one fgets + sscanf per line, one pass over every point per direction, every pair of
// points for the farthest pairs. Differential tests compare the tools against these, and the
// benchmarks time them side by side.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>

#include "points/box.hpp"
#include "points/box_search.hpp"
#include "points/pointlist.hpp"
#include "points/pointtool.hpp"
#include "points/rectangle.hpp"

namespace shapemeasure {

namespace literal {

// Reads points from text into coordinate columns and fits boxes and rectangles to them by
// exhaustive passes. The angle searches try every direction of a sweep and project all points on
// each one; the diameter fits compare all pairs and derive their axes from the farthest. A list
// may come back empty from reading, yet the searches and ProjectPoints start from point 0, so the
// caller must rule that out first. The box functions also read z and need a list of dimension 3.
// The order of the floating-point operations is part of the result, since regrouping a sum can
// change its last bits.
inline Result<PointList> ReadPointList(std::FILE* stream, int dimension) {
  PointList list;
  list.dimension = dimension;
  char line[1024];
  double value[4];
  try {
    while (std::fgets(line, sizeof line, stream) != nullptr) {
      if (dimension == 3) {
        // The fourth conversion is there only to detect a surplus number: "1 2 3" converts three
        // and is kept, "1 2 3 4" converts four and is skipped, as is a heading or a blank line.
        if (std::sscanf(line, "%lf %lf %lf %lf", &value[0], &value[1], &value[2], &value[3]) != 3)
          continue;
        list.x.push_back(value[0]);
        list.y.push_back(value[1]);
        list.z.push_back(value[2]);
      } else {
        if (std::sscanf(line, "%lf %lf %lf", &value[0], &value[1], &value[2]) != 2) continue;
        list.x.push_back(value[0]);
        list.y.push_back(value[1]);
      }
    }
  } catch (const std::bad_alloc&) {
    return Error("memory allocation error.");
  }
  return list;
}

inline Result<PointList> ReadPointList(const char* fileArgument, int dimension) {
  // Any argument that begins with a dash selects standard input, which stays open; a file opened
  // below is closed by its owner on return.
  if (fileArgument[0] == '-') return literal::ReadPointList(stdin, dimension);
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file(std::fopen(fileArgument, "r"));
  if (!file) return Error("file not found.");
  return literal::ReadPointList(file.get(), dimension);
}

// Both extremes start at point 0, so the list must not be empty. A value below the least cannot
// also exceed the greatest, hence the else.
inline Extremes ProjectPoints(const PointList& points, double dx, double dy, double dz) {
  const double* x = points.x.data();
  const double* y = points.y.data();
  const double* z = points.z.data();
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

// Works greedily: the first axis is chosen over theta and phi, the second over psi within the
// plane perpendicular to it, and the third is then fixed. The sines and cosines of the kept angles
// are carried along because the later axes are built from them.
inline Box SearchBox(const PointList& points, double step, const BoxAxisOrder& order) {
  const double halfStep = step * 0.5;
  Box box{};
  double cosTheta1 = 0, sinTheta1 = 0, a1 = 0, b1 = 0;
  SweepAngles(step, kTwoPi, [&](double theta) {
    const double cosTheta = std::cos(theta);
    const double sinTheta = std::sin(theta);
    SweepAngles(step, kPi, [&](double phi) {
      const double a = std::cos(phi - kHalfPi);
      const double b = std::sin(phi - kHalfPi);
      const double dx = a * cosTheta;
      const double dy = a * sinTheta;
      const double dz = b;
      const Extremes e = literal::ProjectPoints(points, dx, dy, dz);
      const double extent = e.max - e.min;
      // The first direction is taken without comparison, since a search for the least extent could
      // never get below the zero that box starts with.
      if ((theta < halfStep && phi < halfStep) ||
          Improves(order.firstKeepsGreatest, extent, box.extent[0])) {
        box.extent[0] = extent;
        box.min[0] = e.min;
        box.max[0] = e.max;
        box.axis[0] = {dx, dy, dz};
        cosTheta1 = cosTheta;
        sinTheta1 = sinTheta;
        a1 = a;
        b1 = b;
      }
    });
  });
  double cosPsi2 = 0, sinPsi2 = 0;
  SweepAngles(step, kPi, [&](double psi) {
    const double cosPsi = std::cos(psi);
    const double sinPsi = std::sin(psi);
    // Perpendicular to the first axis for every psi. With theta and phi 0, a1 is about 0 and b1 is
    // -1, so the first axis is (0, 0, -1) and psi 0 gives (-1, 0, 0).
    const double dx = cosPsi * cosTheta1 * b1 - sinPsi * sinTheta1;
    const double dy = cosPsi * sinTheta1 * b1 + sinPsi * cosTheta1;
    const double dz = -cosPsi * a1;
    const Extremes e = literal::ProjectPoints(points, dx, dy, dz);
    const double extent = e.max - e.min;
    if (psi < halfStep || Improves(order.secondKeepsGreatest, extent, box.extent[1])) {
      box.extent[1] = extent;
      box.min[1] = e.min;
      box.max[1] = e.max;
      box.axis[1] = {dx, dy, dz};
      cosPsi2 = cosPsi;
      sinPsi2 = sinPsi;
    }
  });
  // This is the second axis formula at psi minus a quarter turn, so it is perpendicular to both
  // kept axes and needs no sweep.
  const double dx = sinPsi2 * cosTheta1 * b1 + cosPsi2 * sinTheta1;
  const double dy = sinPsi2 * sinTheta1 * b1 - cosPsi2 * cosTheta1;
  const double dz = -sinPsi2 * a1;
  const Extremes e = literal::ProjectPoints(points, dx, dy, dz);
  box.extent[2] = e.max - e.min;
  box.min[2] = e.min;
  box.max[2] = e.max;
  box.axis[2] = {dx, dy, dz};
  return box;
}

// Seeks the least u side when shortAxisFirst is set, otherwise the greatest v side, so width
// refers to a different side in each case. For (0, 0) and (4, 1), theta 0 gives sides 4 and 1 and
// a quarter turn gives 1 and 4; of these two, both modes keep the latter.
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
    // The first angle fills the zeroed record unconditionally; later ones must be strictly better,
    // so a tie keeps the earlier angle.
    if (theta < step / 2 || improves) kept = {width, umin, umax, vmin, vmax, s, c};
  });
  return kept;
}

inline std::optional<Box> FindDiameterBox(const PointList& points) {
  const double* x = points.x.data();
  const double* y = points.y.data();
  const double* z = points.z.data();
  const std::size_t n = points.size();

  double best = 0;
  std::size_t I = 0, J = 0;
  bool found = false;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      const double dx = x[i] - x[j];
      const double dy = y[i] - y[j];
      const double dz = z[i] - z[j];
      const double q = dx * dx + dy * dy + dz * dz;
      // Strict comparison with a start of 0 ignores coincident points and keeps the first of
      // equally distant pairs in index order.
      if (q > best) {
        best = q;
        I = i;
        J = j;
        found = true;
      }
    }
  }
  if (!found) return std::nullopt;

  Box box{};
  const double dx1 = x[I] - x[J];
  const double dy1 = y[I] - y[J];
  const double dz1 = z[I] - z[J];
  const double alpha = std::atan2(dy1, dx1);
  const double h = std::sqrt(dx1 * dx1 + dy1 * dy1);
  const double beta = std::atan2(dz1, h);
  const double ca = std::cos(alpha);
  const double sa = std::sin(alpha);
  const double cb = std::cos(beta);
  const double sb = std::sin(beta);
  box.axis[0] = {ca * cb, sa * cb, sb};
  {
    // The two end points alone bound this axis: a point projecting beyond one of them would lie
    // farther from the other than the greatest distance.
    const auto& d = box.axis[0];
    const double pI = d[0] * x[I] + d[1] * y[I] + d[2] * z[I];
    const double pJ = d[0] * x[J] + d[1] * y[J] + d[2] * z[J];
    box.min[0] = pI > pJ ? pJ : pI;
    box.max[0] = pI > pJ ? pI : pJ;
  }

  best = 0;
  // If all points lie on one line, no pair may exceed 0 below; the first pair then stands in and
  // gamma still gets a value.
  std::size_t I2 = I, J2 = J;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      const double dx = x[i] - x[j];
      const double dy = y[i] - y[j];
      const double dz = z[i] - z[j];
      const double t = ca * cb * dx + sa * cb * dy + sb * dz;
      // Squared distance with the part along the first axis removed. With (0, 0, 0) and (4, 0, 0)
      // as the farthest pair, (0, 0, 0) and (1, 2, 0) give 5 - 1 = 4, a width of 2.
      const double q = dx * dx + dy * dy + dz * dz - t * t;
      if (q > best) {
        best = q;
        I2 = i;
        J2 = j;
      }
    }
  }

  const double dx2 = x[I2] - x[J2];
  const double dy2 = y[I2] - y[J2];
  const double dz2 = z[I2] - z[J2];
  // Gamma turns the second axis about the first until it lies along the perpendicular part of this
  // pair's difference.
  const double gamma = std::atan2(dx2 * sa - dy2 * ca, dz2 * cb - (ca * dx2 + sa * dy2) * sb);
  const double cg = std::cos(gamma);
  const double sg = std::sin(gamma);
  box.axis[1] = {ca * sb * cg - sa * sg, ca * sg + sa * sb * cg, -cb * cg};
  {
    const auto& d = box.axis[1];
    const double pI = d[0] * x[I2] + d[1] * y[I2] + d[2] * z[I2];
    const double pJ = d[0] * x[J2] + d[1] * y[J2] + d[2] * z[J2];
    box.min[1] = pI > pJ ? pJ : pI;
    box.max[1] = pI > pJ ? pI : pJ;
  }

  box.axis[2] = {ca * sb * sg + sa * cg, sa * sb * sg - ca * cg, -cb * sg};
  // No pair was sought for the third axis, so its limits need a pass over all points.
  const Extremes e = literal::ProjectPoints(points, box.axis[2][0], box.axis[2][1], box.axis[2][2]);
  box.min[2] = e.min;
  box.max[2] = e.max;

  for (std::size_t k = 0; k < 3; ++k) box.extent[k] = box.max[k] - box.min[k];
  return box;
}

inline std::optional<Rectangle> FindDiameterRectangle(const PointList& points) {
  const double* x = points.x.data();
  const double* y = points.y.data();
  const std::size_t n = points.size();

  double best = 0;
  std::size_t I = 0, J = 0;
  bool found = false;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      const double dx = x[i] - x[j];
      const double dy = y[i] - y[j];
      const double q = dx * dx + dy * dy;
      if (q > best) {
        best = q;
        I = i;
        J = j;
        found = true;
      }
    }
  }
  if (!found) return std::nullopt;

  const double D = std::sqrt(best);
  // (P, Q) is the u axis, across the farthest pair, and (-Q, P) is the v axis along it. For (0, 0)
  // and (3, 4), D is 5, P is -0.8 and Q is 0.6; v runs from -5 to 0 and u is 0 at both points. D
  // is above 0 because a pair was found.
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

}  // namespace literal

}  // namespace shapemeasure
