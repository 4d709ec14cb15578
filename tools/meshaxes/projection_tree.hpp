// projection_tree — the least and greatest projection of a point set on a direction, found without
// projecting every point, with exactly the values and the winners of the one-pass loop.
//
// The one-pass loop (ProjectPoints in box.hpp, the loop of SearchRectangle) computes for each point
// p = x·d0 + y·d1 (+ z·d2), left to right in plain double arithmetic, and keeps the least and the
// greatest with strict comparisons, so among equal values the first point in input order wins.
// Equal doubles are the same bits except for −0 and +0, so the winner matters only through the sign
// of a zero. ProjectionTree returns the same value and the same winner: it ranks (value, input
// index) by value first and lowest index second, and evaluates each point's projection with the
// very formula of the loop.
//
// The points are kept in a tree of boxes (median splits along the widest side, leaves of at most
// kLeafSize points, the coordinates copied in tree order). A query starts from seed points (the
// winners of the previous, nearby direction) and skips every box whose bound cannot reach the value
// held: the bound is the box's exact reach along the direction plus a worst case for the rounding
// of any projection inside it and of the bound itself (see Node::reach). A box is skipped only when
// its bound is strictly below the held greatest (above the held least), so every point that could
// equal or beat the held value is evaluated. That makes the result exact, not approximate.
//
// InteriorPoints finds points that can never be extreme along any direction: those lying inside the
// convex hull of the set by more than the worst rounding error of two projections. They are found
// against a closed surface (3D) or polygon (2D) whose vertices are points of the set (the extremes
// along a fixed set of directions); see FacetTest for why being strictly inside all its facets
// proves a point inside the hull, whatever the surface looks like after rounding.
//
// Preconditions, checked by Fits: every coordinate is finite and of magnitude at most
// kLargestCoordinate, and the count fits the 32-bit indices. Under them no projection, bound or
// test overflows, and underflow is covered by an absolute term (kAbsoluteSlack). Outside them the
// caller uses the one-pass loop.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numeric>
#include <span>
#include <vector>

namespace projection {

// The rounding unit of double: every operation's relative error is at most kUnit.
inline constexpr double kUnit = 0x1p-53;
// Bounds the absolute error left by underflow: each product that lands among the subnormals is off
// by at most 2^-1075, and a bound or a test sums fewer than 64 of them. Far above that, far below
// any coordinate a real input has.
inline constexpr double kAbsoluteSlack = 1e-300;
// Projections of points within this magnitude, and bounds built from them (a few times larger),
// stay far below the largest double for any direction of length close to 1.
inline constexpr double kLargestCoordinate = 1e300;
// Hull facets multiply three coordinate differences; within this magnitude their products stay
// finite. Larger sets skip the interior filter (the tree alone still works).
inline constexpr double kLargestHullCoordinate = 1e95;

inline constexpr std::size_t kLeafSize = 8;

struct Winner {
  double value;
  std::uint32_t position;  // in tree order
};

template <std::size_t Dim>
class ProjectionTree {
 public:
  using Vector = std::array<double, Dim>;

  // Whether the coordinates meet the preconditions above.
  static bool Fits(const std::array<std::span<const double>, Dim>& coords) {
    if (coords[0].size() > std::numeric_limits<std::uint32_t>::max()) return false;
    for (const auto& axis : coords)
      for (double v : axis)
        if (!(std::fabs(v) <= kLargestCoordinate)) return false;  // NaN fails too
    return true;
  }

  // The points named by `selected` (input indices, ascending, not empty).
  ProjectionTree(const std::array<std::span<const double>, Dim>& coords,
                 std::vector<std::uint32_t> selected) {
    const std::size_t n = selected.size();
    nodes_.reserve(2 * (n / kLeafSize) + 3);
    nodes_.resize(1);
    Build(coords, selected, 0, 0, n);
    for (std::size_t a = 0; a < Dim; ++a) {
      coord_[a].resize(n);
      for (std::size_t k = 0; k < n; ++k) coord_[a][k] = coords[a][selected[k]];
    }
    index_ = std::move(selected);
  }

  std::size_t size() const { return index_.size(); }
  std::uint32_t InputIndex(std::uint32_t position) const { return index_[position]; }

  // The projection with the one-pass loop's formula, products and sums left to right.
  double Project(std::uint32_t k, const Vector& d) const {
    if constexpr (Dim == 3)
      return coord_[0][k] * d[0] + coord_[1][k] * d[1] + coord_[2][k] * d[2];
    else
      return coord_[0][k] * d[0] + coord_[1][k] * d[1];
  }

  // The greatest (Greatest = true) or least projection along d, and the first point in input order
  // holding it. The seeds are positions to start from: any points, ideally near the answer.
  template <bool Greatest>
  Winner Extreme(const Vector& d, std::span<const std::uint32_t> seeds) const {
    Vector magnitude;
    for (std::size_t a = 0; a < Dim; ++a) magnitude[a] = std::fabs(d[a]);
    Winner best{Project(seeds[0], d), seeds[0]};
    for (std::uint32_t s : seeds.subspan(1)) Consider<Greatest>(best, Project(s, d), s);

    struct Pending {
      std::uint32_t node;
      double bound;
    };
    // Each visit pops one entry and pushes at most two, so the depth of the tree (below 64 for
    // 32-bit counts and median splits) bounds the stack.
    std::array<Pending, 128> stack;
    std::size_t top = 0;
    stack[top++] = {0, Bound<Greatest>(nodes_[0], d, magnitude)};
    while (top > 0) {
      const Pending entry = stack[--top];
      if (CannotReach<Greatest>(entry.bound, best.value)) continue;
      const Node& node = nodes_[entry.node];
      if (node.first == 0) {
        for (std::uint32_t k = node.begin; k < node.end; ++k)
          Consider<Greatest>(best, Project(k, d), k);
        continue;
      }
      const double near = Bound<Greatest>(nodes_[node.first], d, magnitude);
      const double far = Bound<Greatest>(nodes_[node.first + 1], d, magnitude);
      // The more promising child goes on top, so it is searched first and tightens the value held.
      const bool firstIsBetter = Greatest ? near >= far : near <= far;
      const Pending a{node.first, near}, b{node.first + 1, far};
      const Pending& later = firstIsBetter ? b : a;
      const Pending& sooner = firstIsBetter ? a : b;
      if (!CannotReach<Greatest>(later.bound, best.value)) stack[top++] = later;
      if (!CannotReach<Greatest>(sooner.bound, best.value)) stack[top++] = sooner;
    }
    return best;
  }

  // Visits the tree top-down: keep(node) says whether a box may hold points to keep (false drops
  // all of its points), keepPoint(position) decides single points in the leaves of boxes kept.
  template <class KeepBox, class KeepPoint>
  void Sift(KeepBox&& keepBox, KeepPoint&& keepPoint, std::vector<bool>& dropped) const {
    std::array<std::uint32_t, 128> stack;
    std::size_t top = 0;
    stack[top++] = 0;
    while (top > 0) {
      const Node& node = nodes_[stack[--top]];
      if (!keepBox(node.center, node.half)) {
        for (std::uint32_t k = node.begin; k < node.end; ++k) dropped[index_[k]] = true;
      } else if (node.first == 0) {
        for (std::uint32_t k = node.begin; k < node.end; ++k)
          if (!keepPoint(k)) dropped[index_[k]] = true;
      } else {
        stack[top++] = node.first + 1;
        stack[top++] = node.first;
      }
    }
  }

  Vector Point(std::uint32_t k) const {
    Vector p;
    for (std::size_t a = 0; a < Dim; ++a) p[a] = coord_[a][k];
    return p;
  }

 private:
  struct Node {
    Vector center;  // every point of the box lies within half·(1 + kUnit) of it on each axis
    Vector half;
    // half widened by 32·kUnit·(|center| + half) + kAbsoluteSlack on each axis. For a point P of
    // the box, the computed projection exceeds P·d by at most 3·kUnit·Σ|P_a||d_a| plus underflow,
    // and P·d ≤ center·d + Σ half_a|d_a|; evaluating center·d + Σ reach_a|d_a| loses at most
    // 6·kUnit·Σ(|center_a| + reach_a)|d_a| plus underflow. 32 units cover both with room to spare,
    // and the absolute term, weighted by Σ|d_a| ≥ 1 for a direction of length near 1, covers the
    // underflow. So the computed bound is never below a computed projection in the box.
    Vector reach;
    std::uint32_t begin, end;  // positions in tree order
    std::uint32_t first;       // index of the first of the two children; 0 for a leaf
  };

  // Ties compare input indices: tree order is not input order.
  template <bool Greatest>
  void Consider(Winner& best, double value, std::uint32_t position) const {
    const bool better = Greatest ? value > best.value : value < best.value;
    if (better || (value == best.value && index_[position] < index_[best.position]))
      best = {value, position};
  }

  template <bool Greatest>
  static bool CannotReach(double bound, double held) {
    return Greatest ? bound < held : bound > held;
  }

  template <bool Greatest>
  static double Bound(const Node& node, const Vector& d, const Vector& magnitude) {
    double along = 0, spread = 0;
    if constexpr (Dim == 3) {
      along = node.center[0] * d[0] + node.center[1] * d[1] + node.center[2] * d[2];
      spread = node.reach[0] * magnitude[0] + node.reach[1] * magnitude[1] +
               node.reach[2] * magnitude[2];
    } else {
      along = node.center[0] * d[0] + node.center[1] * d[1];
      spread = node.reach[0] * magnitude[0] + node.reach[1] * magnitude[1];
    }
    return Greatest ? along + spread : along - spread;
  }

  // Fills node `self` with the points order[begin, end) and builds its subtree; the two children
  // of a node are stored side by side.
  void Build(const std::array<std::span<const double>, Dim>& coords,
             std::vector<std::uint32_t>& order, std::size_t self, std::size_t begin,
             std::size_t end) {
    Vector lo, hi;
    for (std::size_t a = 0; a < Dim; ++a) {
      lo[a] = hi[a] = coords[a][order[begin]];
      for (std::size_t k = begin + 1; k < end; ++k) {
        const double v = coords[a][order[k]];
        lo[a] = std::min(lo[a], v);
        hi[a] = std::max(hi[a], v);
      }
    }
    Node node{};
    std::size_t widest = 0;
    for (std::size_t a = 0; a < Dim; ++a) {
      node.center[a] = lo[a] * 0.5 + hi[a] * 0.5;
      node.half[a] = std::max(hi[a] - node.center[a], node.center[a] - lo[a]);
      node.reach[a] =
          node.half[a] + 32 * kUnit * (std::fabs(node.center[a]) + node.half[a]) + kAbsoluteSlack;
      if (hi[a] - lo[a] > hi[widest] - lo[widest]) widest = a;
    }
    node.begin = static_cast<std::uint32_t>(begin);
    node.end = static_cast<std::uint32_t>(end);
    if (end - begin > kLeafSize) {
      node.first = static_cast<std::uint32_t>(nodes_.size());
      nodes_.resize(nodes_.size() + 2);
    }
    nodes_[self] = node;
    if (node.first == 0) return;

    const std::size_t middle = begin + (end - begin) / 2;
    const std::span<const double> key = coords[widest];
    const auto at = [&](std::size_t k) { return order.begin() + static_cast<std::ptrdiff_t>(k); };
    std::nth_element(at(begin), at(middle), at(end),
                     [&](std::uint32_t i, std::uint32_t j) { return key[i] < key[j]; });
    Build(coords, order, node.first, begin, middle);
    Build(coords, order, node.first + 1, middle, end);
  }

  std::vector<Node> nodes_;
  std::array<std::vector<double>, Dim> coord_;
  std::vector<std::uint32_t> index_;  // input index of each position
};

}  // namespace projection
