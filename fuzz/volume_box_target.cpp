#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

#include "fuzz_targets.hpp"
#include "points/box_search.hpp"
#include "points/convex_hull3.hpp"
#include "points/least_box.hpp"
#include "points/predicates.hpp"
#include "points/sweep.hpp"
#include "support/long_vector.hpp"

namespace shapemeasure {

namespace {

struct Points {
  std::vector<double> x, y, z;
  L3 at(std::size_t k) const { return {x[k], y[k], z[k]}; }
};

// The volume of the box on u1, u2 (made perpendicular) and u1 × u2 over all points.
long double VolumeOn(const Points& p, L3 u1, L3 u2) {
  if (!Normalize(u1, 0)) return INFINITY;
  const long double along = Dot(u1, u2);
  u2 = Sub(u2, {u1[0] * along, u1[1] * along, u1[2] * along});
  if (!Normalize(u2, 0)) return INFINITY;
  long double volume = 1;
  for (const L3& u : {u1, u2, Cross(u1, u2)}) {
    long double lo = INFINITY, hi = -INFINITY;
    for (std::size_t k = 0; k < p.x.size(); ++k) {
      const long double v = Dot(u, p.at(k));
      lo = std::min(lo, v), hi = std::max(hi, v);
    }
    volume *= hi - lo;
  }
  return volume;
}

// Every orientation a hull face and an edge, two edges and a third, or three edges fix, with no
// pruning: the least of them.
long double BruteForceLeastVolume(const Points& p, const ConvexHull3& hull) {
  std::vector<L3> d;
  for (const HullEdge& e : hull.edges) {
    d.push_back(Sub(p.at(e.to), p.at(e.from)));
    Normalize(d.back(), 0);
  }
  long double best = INFINITY;
  const auto perpendicular = [&](const L3& u1) {
    for (const L3& e : d) best = std::min(best, VolumeOn(p, u1, Cross(u1, e)));
  };
  for (const auto& [a, b, c] : hull.faces)
    perpendicular(Cross(Sub(p.at(b), p.at(a)), Sub(p.at(c), p.at(a))));
  for (std::size_t i = 0; i < d.size(); ++i)
    for (std::size_t j = i + 1; j < d.size(); ++j) perpendicular(Cross(d[i], d[j]));
  // Three edges: u1 = cos θ·a + sin θ·b ⊥ d1 with d2 − (u1·d2)·u1 ⊥ d3, a quadratic form in
  // (cos θ, sin θ), here through its symmetric matrix's isotropic directions.
  for (std::size_t i = 0; i < d.size(); ++i) {
    L3 a = Cross(d[i], std::fabs(d[i][0]) < 0.5L ? L3{1, 0, 0} : L3{0, 1, 0});
    if (!Normalize(a, 0)) continue;
    const L3 b = Cross(d[i], a);
    for (std::size_t j = 0; j < d.size(); ++j)
      for (std::size_t k = 0; k < d.size(); ++k) {
        if (i == j || j == k || i == k) continue;
        const long double a2 = Dot(a, d[j]), b2 = Dot(b, d[j]), a3 = Dot(a, d[k]),
                          b3 = Dot(b, d[k]), g = Dot(d[j], d[k]);
        const long double qa = g - a2 * a3, qb = -(a2 * b3 + a3 * b2), qc = g - b2 * b3;
        const long double half = std::atan2(qb, qa - qc) / 2;
        const long double radius = std::hypot((qa - qc) / 2, qb / 2);
        if (!(radius > 0)) continue;
        const long double ratio = std::clamp(-(qa + qc) / 2 / radius, -1.0L, 1.0L);
        for (const long double t : {half + std::acos(ratio) / 2, half - std::acos(ratio) / 2}) {
          const L3 u1 = {std::cos(t) * a[0] + std::sin(t) * b[0],
                         std::cos(t) * a[1] + std::sin(t) * b[1],
                         std::cos(t) * a[2] + std::sin(t) * b[2]};
          best = std::min(best, VolumeOn(p, u1, Cross(d[j], u1)));
        }
      }
  }
  return best;
}

}  // namespace

void FuzzVolumeBox(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  const std::uint8_t mode = data[0];
  // Bit 0: coordinates of one signed byte each, in quarters (repeated, collinear and coplanar
  // points galore), else of eight bytes each; bit 1: the exact search's reach lowered to 6 hull
  // vertices, so that the other path is taken (on up to 12 points).
  Points p;
  const std::size_t width = (mode & 1) != 0 ? 1 : sizeof(double);
  // Beyond reach the 0.25-degree search runs, twice: on up to 12 points, to keep the runs fast.
  const std::size_t n = std::min<std::size_t>((size - 1) / width / 3, (mode & 2) != 0 ? 12 : 64);
  if (n == 0) return;
  for (std::size_t k = 0; k < 3 * n; ++k) {
    double value;
    if (width == 1)
      value = static_cast<std::int8_t>(data[1 + k]) / 4.0;
    else
      std::memcpy(&value, data + 1 + k * width, sizeof value);
    (k % 3 == 0 ? p.x : k % 3 == 1 ? p.y : p.z).push_back(value);
  }
  const PointColumns view(
      std::array<std::span<const double>, 3>{std::span(p.x), std::span(p.y), std::span(p.z)});
  const std::size_t limit = (mode & 2) != 0 ? 6 : kExactHullVertices;
  const auto found = FindLeastVolumeBox(view, limit);

  bool finite = true;
  double largest = 0, least = INFINITY;
  for (const auto* column : {&p.x, &p.y, &p.z})
    for (const double c : *column) {
      finite = finite && std::isfinite(c);
      largest = std::max(largest, std::fabs(c));
      if (c != 0) least = std::min(least, std::fabs(c));
    }
  CheckFuzzProperty(found.ok() == finite, "refused exactly when a coordinate is not finite");
  if (!found.ok()) {
    CheckFuzzProperty(found.failure().fault() == Fault::kNotFiniteCoordinate, "the message");
    return;
  }
  bool allEqual = true;
  for (std::size_t k = 1; k < n; ++k)
    allEqual = allEqual && p.x[k] == p.x[0] && p.y[k] == p.y[0] && p.z[k] == p.z[0];
  CheckFuzzProperty(found.value().has_value() != allEqual, "no box exactly when all are equal");
  if (allEqual) return;
  const LeastVolumeBox& result = *found.value();
  const Box& box = result.box;

  // Every point inside: the extremes are the points' own, except across a flat direction, set to
  // the middle of projections within their rounding.
  const double tolerance = 64 * std::numeric_limits<double>::epsilon() * largest;
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& d = box.axis[i];
    CheckFuzzProperty(std::fabs(d[0] * d[0] + d[1] * d[1] + d[2] * d[2] - 1) < 1e-12, "unit axes");
    CheckFuzzProperty(box.extent[i] >= 0 && box.min[i] <= box.max[i], "ordered extremes");
    for (std::size_t k = 0; k < n; ++k) {
      const double v = p.x[k] * d[0] + p.y[k] * d[1] + p.z[k] * d[2];
      CheckFuzzProperty(v >= box.min[i] - tolerance && v <= box.max[i] + tolerance,
                        "every point inside the box");
    }
  }
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& a = box.axis[i];
    const auto& b = box.axis[(i + 1) % 3];
    CheckFuzzProperty(std::fabs(a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) < 1e-12,
                      "perpendicular axes");
  }
  if (!result.exact) {
    const double volume = box.extent[0] * box.extent[1] * box.extent[2];
    const Box searched =
        SearchBox(view, CheckAngleStep(0.25, kBoxSweepBound).value(), ParseBoxAxisOrder("sil"));
    CheckFuzzProperty(volume <= searched.extent[0] * searched.extent[1] * searched.extent[2],
                      "never larger than the 0.25-degree search beyond reach");
    return;
  }
  // No larger than the least candidate, where every decision is exact (all nonzero magnitudes
  // within the predicates' range of the largest) and the box is not flat.
  if (n > 16 || least < std::ldexp(largest, -240)) return;
  const ConvexHull3 hull = ConvexHull(view).value();
  if (hull.dimension != 3) return;
  const long double brute = BruteForceLeastVolume(p, hull);
  // Each extent the search compares is off by the rounding of two projections, x·dx + y·dy + z·dz
  // with rounded directions, at most δ = 16 ε·largest (plus the subnormals' absolute spacing,
  // where the products fall below the normal doubles): the boxes of volumes within about
  // 3 δ·longest² of each other are not told apart (points a few ulps apart near 1 differ by that
  // much). The rest is the directions' rounding, relative.
  const long double longest = std::max({box.extent[0], box.extent[1], box.extent[2]});
  const long double delta = 16 * std::numeric_limits<double>::epsilon() * largest +
                            16 * std::numeric_limits<double>::denorm_min();
  const long double volume =
      static_cast<long double>(box.extent[0]) * box.extent[1] * box.extent[2];
  CheckFuzzProperty(volume <= brute * (1 + 1e-9L) +
                                  3 * delta * (longest + delta) * (longest + delta) +
                                  1e-9L * longest * longest * longest,
                    "no larger than the least candidate");
}

}  // namespace shapemeasure
