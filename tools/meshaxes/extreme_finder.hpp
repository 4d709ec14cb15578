// extreme_finder — the extremes that the angle searches ask for, direction after direction, with
// the exact values and winners of the one-pass loop but a small part of its work.
//
// ExtremeFinder<Dim>::Make(coords) answers nothing (the caller keeps the one-pass loop) when the
// coordinates fail the preconditions of ProjectionTree (a non-finite or huge coordinate). Otherwise
// it drops the points that can never be extreme (InteriorPoints below), puts the rest in a
// ProjectionTree, and answers each direction by two tree queries seeded with the winners of the
// previous direction of the same channel: the searches move in small steps, so those winners are
// at or near the new extremes and the queries prune almost everything. A channel is one sequence of
// directions (the 3D searches use one, the rectangle search one for u and one for v); a reversal
// (the first search's φ jumping back to 0) is covered because both previous winners seed both
// queries.
//
// Why dropping is safe. Let V be points of the set and S a closed surface (3D: triangles, 2D:
// segments) with its vertices in V, oriented so that the facets' normals point outwards. If a point
// y is strictly on the inner side of every facet of non-zero area, each such facet subtends a
// positive signed solid angle (2D: angle) at y and the facets of zero area subtend none; their sum
// is 4π (2D: 2π) times the winding number of S around y, so that number is at least one, which is
// impossible outside the convex hull of V. So y lies in the hull, however rounding has bent S.
// If a whole ball of radius m around a point P passes this test, P·d ≤ max over V of V·d − m·|d|
// for every direction d, and with m above twice the rounding error of any projection, P's computed
// projection is strictly below the computed greatest (and above the least): P never holds an
// extreme, not even in a tie. The test is made with rigorous error bounds (FacetTest), on whole
// tree boxes first and on single points in the boxes that remain.
//
// The surface: the extremes of the set along fixed directions (3D: the vertices of a twice
// subdivided icosahedron, 2D: evenly spread angles), joined as those directions are joined (the
// icosahedron's triangles, consecutive angles). A facet with two vertices at the same coordinates
// has zero area and is left out; a nearly flat one just fails the test for every point.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "projection_tree.hpp"

namespace projection {

// The directions of the surface and how they are joined. 3D: the vertices of an icosahedron whose
// triangles are split in four `levels` times, pushed out to the unit sphere; every triangle turns
// counter-clockwise seen from outside. 2D: `count` angles, joined in turning order.
struct SurfaceDirections3 {
  std::vector<std::array<double, 3>> direction;
  std::vector<std::array<std::uint32_t, 3>> facet;
};

inline SurfaceDirections3 Icosphere(int levels) {
  const double t = (1 + std::sqrt(5.0)) / 2;
  SurfaceDirections3 s;
  s.direction = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                 {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
  s.facet = {{0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
             {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
             {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
  const auto normalize = [](std::array<double, 3> v) {
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return std::array<double, 3>{v[0] / length, v[1] / length, v[2] / length};
  };
  for (auto& d : s.direction) d = normalize(d);
  for (int level = 0; level < levels; ++level) {
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> middle;
    const auto split = [&](std::uint32_t a, std::uint32_t b) {
      const auto key = std::minmax(a, b);
      if (auto found = middle.find(key); found != middle.end()) return found->second;
      const auto& p = s.direction[a];
      const auto& q = s.direction[b];
      s.direction.push_back(normalize({p[0] + q[0], p[1] + q[1], p[2] + q[2]}));
      const auto made = static_cast<std::uint32_t>(s.direction.size() - 1);
      middle.emplace(key, made);
      return made;
    };
    std::vector<std::array<std::uint32_t, 3>> finer;
    for (const auto& [a, b, c] : s.facet) {
      const std::uint32_t ab = split(a, b), bc = split(b, c), ca = split(c, a);
      finer.insert(finer.end(), {{a, ab, ca}, {b, bc, ab}, {c, ca, bc}, {ab, bc, ca}});
    }
    s.facet = std::move(finer);
  }
  // Every triangle counter-clockwise seen from outside: (b − a) × (c − a) points away from the
  // centre. The orientation only has to be consistent; this makes it so whatever the table says.
  for (auto& f : s.facet) {
    const auto& a = s.direction[f[0]];
    const auto& b = s.direction[f[1]];
    const auto& c = s.direction[f[2]];
    const double e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                         e1[0] * e2[1] - e1[1] * e2[0]};
    if (n[0] * a[0] + n[1] * a[1] + n[2] * a[2] < 0) std::swap(f[1], f[2]);
  }
  return s;
}

// One facet's half-space test with rigorous error bounds. For a facet with vertices A, B, C (2D:
// A, B), the exact outward normal is n = (B − A) × (C − A) (2D: (B_y − A_y, A_x − B_x)); `normal`
// is its computed value and `size` the sums of absolute products it came from, which bound its
// error: |normal_a − n_a| ≤ 5·kUnit·size_a plus underflow. Inside(center, half) proves that n·(y −
// A) < 0 for every y with |y_a − center_a| ≤ half_a: the computed normal·(center − A) +
// Σ|normal_a|·half_a errs from its exact counterpart by at most 15·kUnit·Σ size_a·(|center_a − A_a|
// + half_a) plus underflow, and 32 units plus kAbsoluteSlack cover that and the rounding of the
// bound itself.
template <std::size_t Dim>
struct FacetTest {
  std::array<double, Dim> origin, normal, size;

  bool Inside(const std::array<double, Dim>& center, const std::array<double, Dim>& half) const {
    double along = 0, spread = 0, error = 0;
    for (std::size_t a = 0; a < Dim; ++a) {
      const double w = center[a] - origin[a];
      along = along + normal[a] * w;
      spread = spread + std::fabs(normal[a]) * half[a];
      error = error + size[a] * (std::fabs(w) + half[a]);
    }
    return along + spread < -(32 * kUnit * error + kAbsoluteSlack);
  }
};

template <std::size_t Dim>
std::optional<FacetTest<Dim>> MakeFacet(const std::array<std::array<double, Dim>, Dim>& v) {
  for (std::size_t i = 0; i < Dim; ++i)
    for (std::size_t j = i + 1; j < Dim; ++j)
      if (v[i] == v[j]) return std::nullopt;  // zero area: subtends nothing, left out
  FacetTest<Dim> f;
  f.origin = v[0];
  if constexpr (Dim == 3) {
    double e1[3], e2[3];
    for (std::size_t a = 0; a < 3; ++a) {
      e1[a] = v[1][a] - v[0][a];
      e2[a] = v[2][a] - v[0][a];
    }
    f.normal = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                e1[0] * e2[1] - e1[1] * e2[0]};
    f.size = {std::fabs(e1[1] * e2[2]) + std::fabs(e1[2] * e2[1]),
              std::fabs(e1[2] * e2[0]) + std::fabs(e1[0] * e2[2]),
              std::fabs(e1[0] * e2[1]) + std::fabs(e1[1] * e2[0])};
  } else {
    const double ex = v[1][0] - v[0][0];
    const double ey = v[1][1] - v[0][1];
    f.normal = {ey, -ex};
    f.size = {std::fabs(ey), std::fabs(ex)};
  }
  return f;
}

// A closed surface through some of the given points, close to their convex hull: the hull built
// one point at a time, each point replacing the faces it sees by a fan from their rim. Rounding may
// make it wrong as a hull, but never open: every step removes a set of faces and closes the rim of
// that set (its boundary as a chain of directed edges) with new triangles, so every edge keeps
// being met once in each direction. That is all that the argument above needs. Empty when the
// points are too flat to start from a solid tetrahedron.
inline std::vector<std::array<std::uint32_t, 3>> SurfaceOf(
    const std::vector<std::array<double, 3>>& point) {
  using Face = std::array<std::uint32_t, 3>;
  const auto sub = [&](std::uint32_t a, std::uint32_t b) {
    return std::array<double, 3>{point[a][0] - point[b][0], point[a][1] - point[b][1],
                                 point[a][2] - point[b][2]};
  };
  const auto cross = [](const std::array<double, 3>& e, const std::array<double, 3>& f) {
    return std::array<double, 3>{e[1] * f[2] - e[2] * f[1], e[2] * f[0] - e[0] * f[2],
                                 e[0] * f[1] - e[1] * f[0]};
  };
  const auto dot = [](const std::array<double, 3>& e, const std::array<double, 3>& f) {
    return e[0] * f[0] + e[1] * f[1] + e[2] * f[2];
  };
  const auto volume = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t p) {
    return dot(cross(sub(b, a), sub(c, a)), sub(p, a));
  };
  const auto count = static_cast<std::uint32_t>(point.size());
  if (count < 4) return {};
  double size = 0;
  for (std::uint32_t k = 1; k < count; ++k)
    size = std::max(size, std::sqrt(dot(sub(k, 0), sub(k, 0))));
  if (!(size > 0)) return {};
  // A point counts as seen by a face only when clearly outside it, so nearly flat faces are not
  // made; a point left out only shrinks the surface.
  const double seen = 1e-9 * size * size * size;

  std::uint32_t a = 0, b = 0, c = 0, d = 0;
  double best = 0;
  for (std::uint32_t k = 1; k < count; ++k)
    if (const double q = dot(sub(k, a), sub(k, a)); q > best) best = q, b = k;
  best = 0;
  for (std::uint32_t k = 1; k < count; ++k) {
    const auto n = cross(sub(b, a), sub(k, a));
    if (const double q = dot(n, n); q > best) best = q, c = k;
  }
  best = 0;
  for (std::uint32_t k = 1; k < count; ++k)
    if (const double q = std::fabs(volume(a, b, c, k)); q > best) best = q, d = k;
  if (!(best > seen)) return {};
  if (volume(a, b, c, d) > 0) std::swap(b, c);  // d behind face (a, b, c)
  std::vector<Face> faces = {{a, b, c}, {a, d, b}, {b, d, c}, {c, d, a}};

  for (std::uint32_t p = 0; p < count; ++p) {
    std::vector<Face> kept;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> rim;
    for (const Face& f : faces) {
      if (volume(f[0], f[1], f[2], p) > seen) {
        for (int e = 0; e < 3; ++e)
          rim.emplace_back(f[static_cast<std::size_t>(e)],
                           f[static_cast<std::size_t>((e + 1) % 3)]);
      } else {
        kept.push_back(f);
      }
    }
    if (rim.empty()) continue;
    // The rim of the removed set: its directed edges whose reverse it does not hold.
    std::sort(rim.begin(), rim.end());
    for (const auto& [u, v] : rim)
      if (!std::binary_search(rim.begin(), rim.end(), std::make_pair(v, u)))
        kept.push_back({u, v, p});
    faces = std::move(kept);
  }
  return faces;
}

// The points of the tree that can never hold an extreme, as flags by input index (n of them).
template <std::size_t Dim>
std::vector<bool> InteriorPoints(const ProjectionTree<Dim>& tree, std::size_t n,
                                 double largestCoordinate) {
  std::vector<bool> dropped(n, false);
  if (!(largestCoordinate <= kLargestHullCoordinate)) return dropped;

  using Vector = std::array<double, Dim>;
  std::vector<Vector> directions;
  std::vector<std::array<std::uint32_t, Dim>> joins;
  if constexpr (Dim == 3) {
    SurfaceDirections3 s = Icosphere(2);
    directions = std::move(s.direction);
    joins = std::move(s.facet);
  } else {
    constexpr std::uint32_t kCount = 64;
    for (std::uint32_t j = 0; j < kCount; ++j) {
      const double angle = 6.283185307179586 * j / kCount;
      directions.push_back({std::cos(angle), std::sin(angle)});
      joins.push_back({j, (j + 1) % kCount});
    }
  }
  std::vector<Vector> vertex;
  std::uint32_t seed = 0;
  for (const auto& d : directions) {
    seed = tree.template Extreme<true>(d, std::span<const std::uint32_t>(&seed, 1)).position;
    vertex.push_back(tree.Point(seed));
  }
  if constexpr (Dim == 3) joins = SurfaceOf(vertex);
  std::vector<FacetTest<Dim>> facets;
  for (const auto& join : joins) {
    std::array<Vector, Dim> corners;
    for (std::size_t i = 0; i < Dim; ++i) corners[i] = vertex[join[i]];
    if (auto f = MakeFacet<Dim>(corners)) facets.push_back(*f);
  }
  if (facets.empty()) return dropped;

  // The ball of radius twice the worst rounding error of a projection (3·kUnit·Σ|P_a||d_a| ≤
  // 3·kUnit·√3·largest for |d| ≈ 1), and the rounding of the dilated half widths, fit in 32 units.
  const double margin = 32 * kUnit * largestCoordinate + kAbsoluteSlack;
  std::size_t lastFailed = 0;  // neighbouring boxes tend to fail on the same facet: try it first
  const auto inside = [&](const Vector& center, const Vector& half) {
    Vector dilated;
    for (std::size_t a = 0; a < Dim; ++a) dilated[a] = half[a] + margin;
    if (!facets[lastFailed].Inside(center, dilated)) return false;
    for (std::size_t f = 0; f < facets.size(); ++f) {
      if (!facets[f].Inside(center, dilated)) {
        lastFailed = f;
        return false;
      }
    }
    return true;
  };
  const Vector none{};
  tree.Sift([&](const Vector& center, const Vector& half) { return !inside(center, half); },
            [&](std::uint32_t k) { return !inside(tree.Point(k), none); }, dropped);
  return dropped;
}

template <std::size_t Dim>
class ExtremeFinder {
 public:
  using Vector = std::array<double, Dim>;

  // The last winners of one sequence of directions (tree positions), seeds for the next.
  struct Channel {
    std::array<std::uint32_t, 2> seed{0, 0};
  };

  static std::optional<ExtremeFinder> Make(const std::array<std::span<const double>, Dim>& coords) {
    if (!ProjectionTree<Dim>::Fits(coords)) return std::nullopt;
    const std::size_t n = coords[0].size();
    std::vector<std::uint32_t> all(n);
    for (std::size_t k = 0; k < n; ++k) all[k] = static_cast<std::uint32_t>(k);
    ProjectionTree<Dim> full(coords, all);

    double largest = 0;
    for (const auto& axis : coords)
      for (double v : axis) largest = std::max(largest, std::fabs(v));
    const std::vector<bool> dropped = InteriorPoints(full, n, largest);
    std::vector<std::uint32_t> kept;
    for (std::size_t k = 0; k < n; ++k)
      if (!dropped[k]) kept.push_back(static_cast<std::uint32_t>(k));
    // A smaller tree pays for its building only when it is clearly smaller.
    if (kept.size() * 4 > n * 3) return ExtremeFinder(std::move(full));
    return ExtremeFinder(ProjectionTree<Dim>(coords, std::move(kept)));
  }

  // The least and greatest projection along d, as the one-pass loop computes them.
  std::pair<double, double> Along(const Vector& d, Channel& channel) const {
    const Winner least = tree_.template Extreme<false>(d, channel.seed);
    const Winner greatest = tree_.template Extreme<true>(d, channel.seed);
    channel.seed = {least.position, greatest.position};
    return {least.value, greatest.value};
  }

  std::size_t candidates() const { return tree_.size(); }

 private:
  explicit ExtremeFinder(ProjectionTree<Dim> tree) : tree_(std::move(tree)) {}
  ProjectionTree<Dim> tree_;
};

}  // namespace projection
