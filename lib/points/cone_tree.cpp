// The cone tree (cone_tree.hpp).
//
// The bound. A node has an axis a, its cell's centre direction (a unit vector up to rounding), and
// for each of its points v = P − c (c the centre of the set) the split v = t·a + w with w ⊥ a. It
// keeps Tmax and Tmin, the greatest and least t, and W, the greatest |w|. For a direction d,
// v·d = t·(a·d) + w·d, and |w·d| ≤ |w|·|d⊥| where d⊥ is d less its part along a, of length
// √(|d|² − (a·d)²); so v·d ≤ (a·d ≥ 0 ? Tmax : Tmin)·(a·d) + W·|d⊥|, and P·d ≤ c·d + that. The
// node keeps R, the greatest |v|, too: t² + |w|² ≤ R². Where d lies outside the node's cone
// (R·|d⊥| > W·|d|), t·(a·d) + |w|·|d⊥| is greatest over that disc cut at |w| ≤ W where |w| = W
// and t = √(R² − W²), which then may stand for Tmax where less; inside, v·d ≤ R·|d|. For a cell of
// a sphere of angular radius α at angle φ from d that is R·cos(φ − α), the projection of the
// cell's nearest edge: a query looks at a few finest cells around d and the nodes above them.
//
// Rounding. Every quantity of a bound is a difference of coordinates (v, at most the size of the
// set in each axis) times factors near 1, so the bound as computed lies within a few hundred units
// of the size of the set of the exact one (the coarser nodes' bounds are made from their children's
// below, each level adding a few units), except |d⊥|, whose subtraction cancels near a: its
// square is off by at most about 16 units of |d|², so |d⊥| by at most 4√(2^−53) < 1e−7, which W
// is multiplied by too; and √(R² − W²), rounded up by 1e−7·R for the same reason. A projection as
// the one-pass loop computes it is within 6 units of the largest coordinate of the exact one, and
// so is c·d. The margin, 2e−9 of the size of the set and 64 units of the largest coordinate, covers
// all of it: a node whose bound plus the margin is below the best projection computed so far holds
// no point whose computed projection reaches it.
//
// Ties and zeros. Points of equal projection are never dropped (the bound would not be strictly
// below), so every point whose computed projection equals the extreme is looked at. Equal doubles
// are the same bits but for the sign of a zero: a zero extreme takes its bits from the first point
// in input order that projects to zero, as in the one-pass loop.
#include "points/cone_tree.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "points/projection_bounds.hpp"

namespace shapemeasure {

namespace projection {

namespace {

using projection_bounds::kFinderAbsoluteSlack;
using projection_bounds::kUnit;
using Vector = ConeTree::Vector;

// At most this many points to a finest cell on average: the cell of a query's own direction then
// holds a good first best, and the tree's levels stay few.
constexpr std::size_t kMostCellPoints = 32;
// On a shell the tree answers the sweeps faster than the lists of extreme_finder.cpp from about
// half a million points on. Making the finder and asking the 65,341 directions of a step of 1
// degree, in process (processor time, medians of 5), on the bench's sphere and its first lines:
// 0.15, 0.17, 0.16 and 0.21 s at 1e5, 3e5, 6e5 and 1e6 points against 0.07, 0.11, 0.20 and 0.33 s
// with the lists (below a few hundred thousand points each query's walk from the six roots costs
// more than a scan of its lists). meshaxes_lis on the sphere of 1e7 points, user time, medians of
// 5: 1.87 s instead of 3.78 s. Inside a set (a Gaussian cloud) a cell's cone holds points at every
// depth and many cells reach the extreme; on a torus the points' normals are not their directions
// from the centre, and a cell's bound is loose by its width: the lists serve those (in process as
// above, the cloud of 1e6 points: 0.71 s against 0.14 s, the torus of 1e6 points: 3.5 s against
// 0.16 s).
constexpr std::size_t kLeastPoints = std::size_t{1} << 19;
// At most 6 × 4^10 finest cells: their keys fit in 32 bits.
constexpr std::size_t kMostDepth = 10;

double Dot(const Vector& p, const Vector& q) { return p[0] * q[0] + p[1] * q[1] + p[2] * q[2]; }

// Every read of the input goes through here.
template <std::size_t Stride>
Vector PointOf(const PointView<Stride>& points, std::size_t k) {
  return {points.x[k], points.y[k], points.z[k]};
}

// The centre of the bounding box of every step-th point, and the box's greatest side.
template <std::size_t Stride>
std::pair<Vector, double> BoxOf(const PointView<Stride>& points, std::size_t step) {
  Vector low = PointOf(points, 0), high = low;
  for (std::size_t k = step; k < points.size(); k += step) {
    const Vector p = PointOf(points, k);
    for (std::size_t a = 0; a < 3; ++a)
      low[a] = std::min(low[a], p[a]), high[a] = std::max(high[a], p[a]);
  }
  Vector center{};
  double size = 0;
  for (std::size_t a = 0; a < 3; ++a) {
    center[a] = low[a] + (high[a] - low[a]) / 2;
    size = std::max(size, high[a] - low[a]);
  }
  return {center, size};
}

// The nodes of the levels above `level`: 6 × (4^level − 1) / 3.
std::size_t LevelStart(std::size_t level) { return 2 * ((std::size_t{1} << (2 * level)) - 1); }

}  // namespace

struct ConeTree::Node {
  Vector axis;
  // Tmax, or where less, the t of the edge of the cone's cap: √(R² − W²), rounded up.
  double tcap;
  double tmin, w;
  double r;                  // R, the greatest |v|
  std::uint32_t begin, end;  // the node's sorted points; none when equal
};

template <std::size_t Stride>
ConeTree::ConeTree(const PointView<Stride>& points, double largest)
    : n_(points.size()), sorted_(points.size()) {
  const std::size_t n = n_;
  double size = 0;
  std::tie(center_, size) = BoxOf(points, 1);
  margin_ = 2e-9 * size + 64 * kUnit * largest + 2 * kFinderAbsoluteSlack;
  while (depth_ < kMostDepth && 6 * (std::size_t{1} << (2 * depth_)) * kMostCellPoints < n)
    ++depth_;

  // A counting sort by finest cell, stable (points of one cell keep input order), in two passes:
  // by coarse cells (the finest key less its lowest 10 bits) straight into place, then each coarse
  // cell's points by finest cell through a buffer that the caches hold. In one pass over the
  // 400,000 finest cells of the sphere of 1e7 points in random order, each point's store was a trip
  // to memory: meshaxes_lis took 1.48 s instead of 1.29 s (user time, medians of 7 alternating
  // runs, with 8 bits). Making the tree of that sphere in process (processor time, medians of 5):
  // 0.93 and 0.88 s with 10 bits, 1.0 s with 8, 1.1 s with 6, 1.0 s with 12.
  const std::size_t cells = 6 * (std::size_t{1} << (2 * depth_));
  const std::size_t fineBits = 2 * std::min<std::size_t>(depth_, 5);
  const std::size_t coarseCells = cells >> fineBits;
  ScratchVector<std::uint32_t> cell(n);
  PageVector<std::uint32_t> coarse(coarseCells + 1, 0);
  for (std::size_t k = 0; k < n; ++k) {
    const Vector p = PointOf(points, k);
    cell[k] = LeafOf({p[0] - center_[0], p[1] - center_[1], p[2] - center_[2]});
    ++coarse[(cell[k] >> fineBits) + 1];
  }
  std::size_t widest = 0;
  for (std::size_t c = 0; c < coarseCells; ++c)
    widest = std::max<std::size_t>(widest, coarse[c + 1]);
  CountsToStarts(coarse.data(), coarseCells);
  double* const xyz = sorted_.xyz();
  std::uint32_t* const input = sorted_.input();
  ScratchVector<std::uint32_t> sortedCell(n);
  {
    PageVector<std::uint32_t> at(coarse.begin(), coarse.end() - 1);
    for (std::size_t k = 0; k < n; ++k) {
      const std::uint32_t i = at[cell[k] >> fineBits]++;
      const Vector p = PointOf(points, k);
      sorted_.Put(i, p[0], p[1], p[2], static_cast<std::uint32_t>(k));
      sortedCell[i] = cell[k];
    }
  }
  cell = {};
  start_.assign(cells + 1, 0);
  std::uint32_t* const start = start_.data();
  for (std::size_t i = 0; i < n; ++i) ++start[sortedCell[i] + 1];
  CountsToStarts(start, cells);
  ScratchVector<double> buffer(3 * widest);
  ScratchVector<std::uint32_t> indices(widest);
  PageVector<std::uint32_t> at(std::size_t{1} << fineBits);
  for (std::size_t c = 0; c < coarseCells; ++c) {
    const std::size_t begin = coarse[c], end = coarse[c + 1];
    const std::size_t firstCell = c << fineBits;
    for (std::size_t f = 0; f < at.size(); ++f) at[f] = start[firstCell + f] - start[firstCell];
    for (std::size_t i = begin; i < end; ++i) {
      const std::uint32_t j = at[sortedCell[i] - firstCell]++;
      for (std::size_t a = 0; a < 3; ++a) buffer[3 * j + a] = xyz[3 * i + a];
      indices[j] = input[i];
    }
    std::copy(buffer.data(), buffer.data() + 3 * (end - begin), xyz + 3 * begin);
    std::copy(indices.data(), indices.data() + (end - begin), input + begin);
  }
  MakeNodes();
}

template ConeTree::ConeTree(const PointColumns&, double);
template ConeTree::ConeTree(const PointRows<3>&, double);

ConeTree::~ConeTree() = default;

template <std::size_t Stride>
bool ConeTree::Suits(const PointView<Stride>& points) {
  const std::size_t n = points.size();
  if (n < kLeastPoints) return false;
  // Judged on every 64th point (8192 at least), which is enough to tell a shell: the whole set cost
  // 0.035 s, about 3 % of meshaxes_lis on the bench's cloud of 1e7 points, which takes the lists.
  constexpr std::size_t kStep = 64;
  const auto [center, size] = BoxOf(points, kStep);
  const double shell = 0.75 * size / 2;
  std::size_t outer = 0, looked = 0;
  for (std::size_t k = 0; k < n; k += kStep, ++looked) {
    const Vector p = PointOf(points, k);
    const Vector v{p[0] - center[0], p[1] - center[1], p[2] - center[2]};
    if (Dot(v, v) >= shell * shell) ++outer;
  }
  return outer >= looked - looked / 10;
}

template bool ConeTree::Suits(const PointColumns&);
template bool ConeTree::Suits(const PointRows<3>&);

// The key of the finest cell of direction v, as the sort placed points.
std::uint32_t ConeTree::LeafOf(const Vector& v) const {
  const std::size_t side = std::size_t{1} << depth_;
  return KeyOf(CellOfDirection(v, side), side);
}

// The finest cells' bounds from their points, in one pass over the sorted points; each coarser
// node's from its four children's: a child's point v = t·a' + w' (w' ⊥ a', |w'| ≤ W') has, along
// the node's axis a at angle θ from a', v·a = t·cos θ + w'·a with |w'·a| ≤ W'·sin θ, and across
// it |v⊥| ≤ |t|·sin θ + W'.
void ConeTree::MakeNodes() {
  nodes_.resize(LevelStart(depth_ + 1));
  Node* const finest = nodes_.data() + LevelStart(depth_);
  const std::size_t cells = 6 * (std::size_t{1} << (2 * depth_));
  const double* const xyz = sorted_.xyz();
  for (std::size_t g = 0; g < cells; ++g) {
    Node& node = finest[g];
    node.axis = CentreOfKey(static_cast<std::uint32_t>(g), std::size_t{1} << depth_);
    node.begin = start_[g], node.end = start_[g + 1];
    double tmax = -std::numeric_limits<double>::infinity();
    double tmin = std::numeric_limits<double>::infinity(), w2 = 0, r2 = 0;
    const Vector& e = node.axis;
    for (std::size_t i = node.begin; i < node.end; ++i) {
      const Vector v{xyz[3 * i] - center_[0], xyz[3 * i + 1] - center_[1],
                     xyz[3 * i + 2] - center_[2]};
      const double t = Dot(v, e);
      const Vector across{v[0] - t * e[0], v[1] - t * e[1], v[2] - t * e[2]};
      tmax = std::max(tmax, t), tmin = std::min(tmin, t);
      w2 = std::max(w2, Dot(across, across));
      r2 = std::max(r2, Dot(v, v));
    }
    node.tcap = tmax, node.tmin = tmin, node.w = std::sqrt(w2), node.r = std::sqrt(r2);
  }
  for (std::size_t level = depth_; level-- > 0;) {
    Node* const nodes = nodes_.data() + LevelStart(level);
    const Node* const children = nodes_.data() + LevelStart(level + 1);
    for (std::size_t g = 0; g < 6 * (std::size_t{1} << (2 * level)); ++g) {
      Node& node = nodes[g];
      node.axis = CentreOfKey(static_cast<std::uint32_t>(g), std::size_t{1} << level);
      node.begin = children[4 * g].begin, node.end = children[4 * g + 3].end;
      node.tcap = -std::numeric_limits<double>::infinity();
      node.tmin = std::numeric_limits<double>::infinity(), node.w = 0, node.r = 0;
      const Vector& a = node.axis;
      for (std::size_t q = 0; q < 4; ++q) {
        const Node& child = children[4 * g + q];
        if (child.begin == child.end) continue;
        const Vector& e = child.axis;
        const double cosine = Dot(a, e);
        const Vector cross{a[1] * e[2] - a[2] * e[1], a[2] * e[0] - a[0] * e[2],
                           a[0] * e[1] - a[1] * e[0]};
        const double sine = std::sqrt(Dot(cross, cross));
        const double high = std::max(child.tcap * cosine, child.tmin * cosine);
        const double low = std::min(child.tcap * cosine, child.tmin * cosine);
        node.tcap = std::max(node.tcap, high + child.w * sine);
        node.tmin = std::min(node.tmin, low - child.w * sine);
        const double t = std::max(std::fabs(child.tcap), std::fabs(child.tmin));
        node.w = std::max(node.w, t * sine + child.w);
        node.r = std::max(node.r, child.r);
      }
    }
  }
  for (std::size_t g = 0; g < LevelStart(depth_ + 1); ++g) {
    Node& node = nodes_[g];
    const double edge = std::sqrt(std::max(0.0, node.r * node.r - node.w * node.w));
    node.tcap = std::min(node.tcap, edge + 1e-7 * node.r);
  }
}

std::pair<double, double> ConeTree::Along(const Vector& d, std::size_t* considered) const {
  return {Extreme<false>(d, considered), Extreme<true>(d, considered)};
}

// The one-pass loop over a finest cell's points, continuing from `best`; every projection is
// offered to `zero`.
template <bool Greatest>
inline void ConeTree::Scan(const Vector& d, std::size_t leaf, double& best, FirstZero& zero) const {
  const double dx = d[0], dy = d[1], dz = d[2];
  const Node& node = nodes_[LevelStart(depth_) + leaf];
  const double* const p = sorted_.xyz();
  const std::uint32_t* const input = sorted_.input();
  for (std::size_t i = node.begin; i < node.end; ++i) {
    const double v = p[3 * i] * dx + p[3 * i + 1] * dy + p[3 * i + 2] * dz;
    if (Greatest ? v > best : v < best) best = v;
    zero.Offer(v, input[i]);
  }
}

// Branch and bound, depth first, the child of greatest bound first. Bounds are taken along
// e = ±d, so that the least along d is the greatest along −d; the scans use d itself.
template <bool Greatest>
double ConeTree::Extreme(const Vector& d, std::size_t* considered) const {
  const Vector e = Greatest ? d : Vector{-d[0], -d[1], -d[2]};
  const double ee = Dot(e, e), length = std::sqrt(ee);
  // The bound of a node along e, widened by the margin, and on the scale of the scans.
  const double reach = Dot(center_, e) + margin_;
  const auto bound = [&](const Node& node) {
    const double along = Dot(node.axis, e);
    const double across = std::sqrt(std::max(0.0, ee - along * along)) + 1e-7;
    if (along < 0) return reach + node.tmin * along + node.w * across;
    if (node.r * across <= node.w * length) return reach + node.r * length;  // e within the cone
    return reach + node.tcap * along + node.w * across;
  };
  double best =
      Greatest ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  FirstZero zero;
  std::size_t looked = 0;
  const auto beaten = [&](double upper) { return Greatest ? upper < best : -upper > best; };
  const std::size_t own = LeafOf(e);
  Scan<Greatest>(d, own, best, zero);
  looked += nodes_[LevelStart(depth_) + own].end - nodes_[LevelStart(depth_) + own].begin;

  struct Visit {
    double upper;
    std::uint32_t level, node;
  };
  // Each node pushes at most 4 children and is popped first: 6 + 3 per level at most.
  std::array<Visit, 6 + 3 * (kMostDepth + 1)> stack;
  std::size_t top = 0;
  const auto push = [&](std::size_t level, std::size_t first, std::size_t count) {
    std::array<Visit, 6> children;
    std::size_t kept = 0;
    const Node* const nodes = nodes_.data() + LevelStart(level);
    for (std::size_t g = first; g < first + count; ++g) {
      if (nodes[g].begin == nodes[g].end) continue;
      const double upper = bound(nodes[g]);
      if (beaten(upper)) continue;
      // Insertion by bound, least first, so that the greatest is popped first.
      std::size_t at = kept++;
      for (; at > 0 && children[at - 1].upper > upper; --at) children[at] = children[at - 1];
      children[at] = {upper, static_cast<std::uint32_t>(level), static_cast<std::uint32_t>(g)};
    }
    for (std::size_t k = 0; k < kept; ++k) stack[top++] = children[k];
  };
  push(0, 0, 6);
  while (top > 0) {
    const Visit visit = stack[--top];
    if (beaten(visit.upper)) continue;
    if (visit.level < depth_) {
      push(visit.level + 1, 4 * std::size_t{visit.node}, 4);
      continue;
    }
    if (visit.node == own) continue;
    Scan<Greatest>(d, visit.node, best, zero);
    looked +=
        nodes_[LevelStart(depth_) + visit.node].end - nodes_[LevelStart(depth_) + visit.node].begin;
  }
  if (considered) *considered += looked;
  return zero.Settle(best);
}

}  // namespace projection

}  // namespace shapemeasure
