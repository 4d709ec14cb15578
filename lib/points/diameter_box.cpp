#include "points/diameter_box.hpp"

#include <array>
#include <cmath>
#include <cstddef>

#include "points/farthest_pair.hpp"

namespace shapemeasure {

namespace {

// The NaN that d·P = dx·x + dy·y + dz·z gives in its written order, where a product or sum of two
// NaNs is the first of them: the first NaN among dx, x, dy, y, dz, z. The compiler may swap the
// operands of a product (it does, to multiply a loaded coordinate in place), so this settles which
// NaN comes out, and so its sign.
double WrittenOrderNaN(const std::array<double, 6>& operands) {
  for (const double v : operands)
    if (std::isnan(v)) return v;
  return std::nan("");  // not reached: a NaN result has a NaN operand
}

template <std::size_t Stride>
std::optional<Box> FindDiameterBoxIn(const PointView<Stride>& points) {
  const Coordinates<Stride> x = points.x, y = points.y, z = points.z;

  const FarthestPair first = FindFarthestPair(points.x, points.y, points.z);
  if (!first.found) return std::nullopt;
  const std::size_t I = first.i, J = first.j;

  Box box{};
  const auto projectPair = [&](std::size_t axis, std::size_t i, std::size_t j) {
    const auto& d = box.axis[axis];
    const double pI = d[0] * x[i] + d[1] * y[i] + d[2] * z[i];
    const double pJ = d[0] * x[j] + d[1] * y[j] + d[2] * z[j];
    box.min[axis] = pI > pJ ? pJ : pI;
    box.max[axis] = pI > pJ ? pI : pJ;
  };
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
  projectPair(0, I, J);

  // t = ca·cb·Δx + sa·cb·Δy + sb·Δz multiplies (ca·cb) by Δx: the same coefficients, rounded once.
  const FarthestPair second =
      FindFarthestPairAcross(points.x, points.y, points.z, {ca * cb, sa * cb, sb});
  const std::size_t I2 = second.found ? second.i : I;
  const std::size_t J2 = second.found ? second.j : J;

  const double dx2 = x[I2] - x[J2];
  const double dy2 = y[I2] - y[J2];
  const double dz2 = z[I2] - z[J2];
  const double gamma = std::atan2(dx2 * sa - dy2 * ca, dz2 * cb - (ca * dx2 + sa * dy2) * sb);
  const double cg = std::cos(gamma);
  const double sg = std::sin(gamma);
  box.axis[1] = {ca * sb * cg - sa * sg, ca * sg + sa * sb * cg, -cb * cg};
  projectPair(1, I2, J2);

  box.axis[2] = {ca * sb * sg + sa * cg, sa * sb * sg - ca * cg, -cb * sg};
  const auto& d3 = box.axis[2];
  Extremes e = ProjectPoints(points, d3[0], d3[1], d3[2]);
  // d·P and P·d give the same values, and a NaN never wins a comparison, so only a NaN first
  // projection is kept, as both extremes; its sign is the one d·P gives in its written order.
  if (std::isnan(e.min)) e.min = e.max = WrittenOrderNaN({d3[0], x[0], d3[1], y[0], d3[2], z[0]});
  box.min[2] = e.min;
  box.max[2] = e.max;

  for (std::size_t k = 0; k < 3; ++k) box.extent[k] = box.max[k] - box.min[k];
  return box;
}

}  // namespace

std::optional<Box> FindDiameterBox(const PointColumns& points) { return FindDiameterBoxIn(points); }
std::optional<Box> FindDiameterBox(const PointRows<3>& points) { return FindDiameterBoxIn(points); }

}  // namespace shapemeasure
