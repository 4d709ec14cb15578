// The pair searches of farthest_pair.hpp.
//
// Each search runs in four steps:
//  1. Points are taken about a centre c as working coordinates w: P − c for the distances, the two
//     coordinates of P − c across d for the search across d. One pass sorts them into the cells of
//     a coarse grid over w, keeping each cell's box of w and greatest |w|², and finds the point
//     farthest from c. A seed: a few sweeps from that point to the point of greatest value with
//     it (iterated farthest-point sweeps, towards a double normal) give a pair whose value is close
//     to the greatest; its value is the first threshold M.
//  2. Pairs of cells are visited down the tree of the grid (a quadtree, an octree in space: each
//     cell the union of 2^K finer ones), pruning by bounds (branch and bound): a cell that takes
//     part in no pair whose bound (below) reaches M is dropped with its points, and so is a point
//     whose radius |w| is so small that even with the point farthest from c its pairs stay below
//     M. For an outline or a solid this leaves the few points near the ends of the farthest pairs.
//  3. The rest are sorted along a Morton curve (Z-order) of w, by an MSD radix sort on their Morton
//     keys done in place (an American flag sort, with insertion sort for short runs); repeated
//     positions are dropped but for their first point, and the run is split into a binary radix
//     tree by the cells of the curve: a node holds a run of points, the box of their w and their
//     greatest |w|² (a bounding-volume hierarchy).
//  4. Pairs of nodes are visited from the root down (a dual-tree branch and bound); a pair whose
//     bound lies below the greatest value found so far (M rises as pairs are evaluated) is
//     skipped. In a pair of leaves still standing each point is bounded against the other leaf,
//     and the pairs of the points left are evaluated with the formula and the tie rule.
//
// Memory. The search's own arrays (the grid, the words, the nodes, the sort's tables) are the only
// memory it asks for; each entry point catches std::bad_alloc from them and runs the loop instead,
// which needs none.
//
// Bounds. For p in node A and q in node B, two bounds of |w_p − w_q|² hold, and the smaller is
// taken:
//   the farthest corners:  Σ_k max(hi_A − lo_B, hi_B − lo_A)²;
//   the parallelogram law: |w_p − w_q|² = 2|w_p|² + 2|w_q|² − |w_p + w_q|²
//                                      ≤ 2ρ_A² + 2ρ_B² − (distance from 0 to the box A + B)².
// The second is what makes a circle or a sphere cheap: all their points are on the hull and their
// farthest pairs lie within 1e-12 of each other at a million points, so a bound from boxes alone,
// off to first order in the boxes' size, would keep a whole cap of partners for every point; the
// parallelogram bound is off only by the spread of radii in the nodes and by the square of their
// size, and keeps the few nodes facing each other through c.
//
// Rounding. Write u = 2^-53. A computed value exceeds the exact |Δ|² of its pair by at most 6u of
// it (one rounding per difference, four in the sum of squares), plus 2^-1073 where products
// underflow. Each w is within 2u·|w| of P − c per coordinate (one subtraction), so |Δ| ≤ |w_p −
// w_q| + 4u·(|w_p| + |w_q|). The stored |w|² are low by at most 3u of it, box sums and squares are
// off by a few u of (ρ_A + ρ_B)², and every box coordinate is at most ρ in size, so the
// farthest-corner sum is below 3(ρ_A + ρ_B)² ≤ 6(ρ_A² + ρ_B²). Altogether the computed value
// exceeds the smaller bound, as computed, by less than 60u·(ρ_A² + ρ_B²) ≈ 2^-47·(ρ_A² + ρ_B²). The
// bound adds 2^-37 of ρ_A² + ρ_B², a thousand times that, and kTiny for underflow in squares (with
// a spread of at least kSmallestSpread every threshold exceeds 2^-802). The search across d adds an
// absolute slack for its cancellation, derived where it is set.
#include "points/farthest_pair.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <tuple>
#include <type_traits>
#include <vector>

#include "core/pages.hpp"
#include "points/lanes.hpp"

namespace shapemeasure {

namespace {

constexpr double kSlack = 0x1p-37;  // of ρ_A² + ρ_B², see above
constexpr double kTiny = 0x1p-900;
// Beyond this magnitude a difference of two coordinates could overflow when squared and summed.
constexpr double kLargest = 0x1p500;
// Below this spread the greatest value could be so small that underflow, not the relative rounding
// bounded above, decides.
constexpr double kSmallestSpread = 0x1p-400;
constexpr std::uint32_t kLeafSize = 16;
// With this few points (or points left after step 2) every pair is evaluated outright.
constexpr std::size_t kDirectLimit = 64;

using lanes::LoadPair;
using lanes::Pair;
using lanes::PairMask;

// The values of a pair, from the two points' coordinates (x, y and, in 3D, z in a row). Swapping
// the points negates every difference, product and sum exactly (rounding to nearest is symmetric),
// so no value depends on which point comes first.
struct PlaneDistance {
  static constexpr std::size_t kAxes = 2;
  double operator()(const double* a, const double* b) const {
    const double dx = a[0] - b[0];
    const double dy = a[1] - b[1];
    return dx * dx + dy * dy;
  }
};

struct SpaceDistance {
  static constexpr std::size_t kAxes = 3;
  double operator()(const double* a, const double* b) const {
    const double dx = a[0] - b[0];
    const double dy = a[1] - b[1];
    const double dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
  }
};

struct DistanceAcross {
  static constexpr std::size_t kAxes = 3;
  double d0, d1, d2;
  double operator()(const double* a, const double* b) const {
    const double dx = a[0] - b[0];
    const double dy = a[1] - b[1];
    const double dz = a[2] - b[2];
    const double t = d0 * dx + d1 * dy + d2 * dz;
    return dx * dx + dy * dy + dz * dz - t * t;
  }
};

// The input coordinates of A axes, each read with the stride S of its layout (pointlist.hpp).
template <std::size_t A, std::size_t S>
struct Axes {
  std::array<Coordinates<S>, A> axis;

  std::size_t size() const { return axis[0].size(); }
  std::array<double, A> Point(std::size_t i) const {
    std::array<double, A> p;
    for (std::size_t k = 0; k < A; ++k) p[k] = axis[k][i];
    return p;
  }
  bool HasNaN(std::size_t i) const {
    bool nan = false;
    for (std::size_t k = 0; k < A; ++k) nan = nan || std::isnan(axis[k][i]);
    return nan;
  }
};

// The pair the visit of all pairs keeps among those offered so far.
struct Kept {
  double q = 0;
  std::size_t i = 0, j = 0;
  bool found = false;

  // A strictly greater value replaces the kept pair; an equal one only when its pair comes first in
  // the visit order, where it would have been met first.
  void Offer(double value, std::size_t a, std::size_t b) {
    const std::size_t lo = a < b ? a : b;
    const std::size_t hi = a < b ? b : a;
    if (value > q || (value == q && found && (lo < i || (lo == i && hi < j)))) {
      q = value;
      i = lo;
      j = hi;
      found = true;
    }
  }

  FarthestPair Result() const { return found ? FarthestPair{true, i, j, q} : FarthestPair{}; }
};

// The loop itself, for inputs outside the bounds' range.
template <class Value, std::size_t S>
FarthestPair VisitAllPairs(const Value& value, const Axes<Value::kAxes, S>& points) {
  const std::size_t n = points.size();
  double best = 0;
  std::size_t I = 0, J = 0;
  bool found = false;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const auto a = points.Point(i);
    for (std::size_t j = i + 1; j < n; ++j) {
      const auto b = points.Point(j);
      const double q = value(a.data(), b.data());
      if (q > best) {
        best = q;
        I = i;
        J = j;
        found = true;
      }
    }
  }
  return found ? FarthestPair{true, I, J, best} : FarthestPair{};
}

template <std::size_t K>
using Vec = std::array<double, K>;

template <std::size_t K>
double SquaredNorm(const Vec<K>& w) {
  double sum = w[0] * w[0] + w[1] * w[1];
  if constexpr (K == 3) sum += w[2] * w[2];
  return sum;
}

// Working coordinates about the centre of the bounding box: w = P − c.
template <std::size_t K>
struct Offset {
  Vec<K> centre;
  Vec<K> operator()(const Vec<K>& p) const {
    Vec<K> w;
    for (std::size_t k = 0; k < K; ++k) w[k] = p[k] - centre[k];
    return w;
  }
};

// Working coordinates across d: with v = P − c, (v·e1 − c1, v·e2 − c2).
struct Across {
  Vec<3> centre, e1, e2;
  double c1 = 0, c2 = 0;
  Vec<2> operator()(const Vec<3>& p) const {
    const double vx = p[0] - centre[0];
    const double vy = p[1] - centre[1];
    const double vz = p[2] - centre[2];
    return {vx * e1[0] + vy * e1[1] + vz * e1[2] - c1, vx * e2[0] + vy * e2[1] + vz * e2[2] - c2};
  }
};

// Step 2's threshold on a point's computed |w|²: below it, even with a point at the greatest radius
// ρmax, the bound (ρ + ρmax)²·(1 + kSlack) + slack of its pairs stays below M. The radius is
// lowered by 2^-40·ρmax to cover the rounding of this computation, of the radii, and of the
// comparison (all within a few u of 2·ρmax), and the bound is at least the Ceiling of any two
// nodes holding the point and its partner. 0 keeps every point without NaN.
inline double RadiusThreshold(double M, double rhoMax, double absoluteSlack) {
  const double reach = std::sqrt((M - absoluteSlack) / (1 + kSlack)) - rhoMax * (1 + 0x1p-40);
  return reach > 0 ? reach * reach : 0;
}

// Steps defined outside the class, in their place below.
template <class Value, std::size_t S>
void SeedFromDoubleNormals(const Value& value, const Axes<Value::kAxes, S>& points,
                           std::size_t from, Kept& kept);
void SortByKey(std::uint64_t* begin, std::uint64_t* end, int keyBits);

// Steps 1 to 4 for a value over A input axes and working coordinates w = frame(P) in K dimensions.
// The class declares its steps in the order Run takes them, each with what it leaves behind; their
// definitions follow in the same order.
template <std::size_t K, class Value, class Frame, std::size_t S>
class PairSearch {
 public:
  static constexpr std::size_t kAxes = Value::kAxes;

  PairSearch(const Value& value, const Axes<kAxes, S>& points, const Frame& frame,
             double absoluteSlack, Kept& kept)
      : value_(value), points_(points), frame_(frame), slack_(absoluteSlack), kept_(kept) {}

  // Steps 1 to 4. wLo, wHi: a box holding every point's w (for the grids only). Gives up, before
  // step 2, when the seed's value stays below minimumSeed.
  bool Run(const Vec<K>& wLo, const Vec<K>& wHi, double minimumSeed);

 private:
  struct Bounds;
  struct CellGrid;
  struct Span;

  // Step 1: every point free of NaN counted in its cell of the grid, whose bounds hold it, with the
  // tree of cells above the grid; and the first point farthest from c. (The seed,
  // SeedFromDoubleNormals, then makes M the value of a pair close to the greatest.)
  CellGrid FillCells(const Vec<K>& wLo, const Vec<K>& scale);
  // Step 2: `live` marks every cell of the grid that takes part in a pair of cells whose bound
  // reaches M; no point of a pair that can still be kept lies outside them.
  void MarkLiveCells(CellGrid& grid) const;
  static std::array<std::size_t, std::size_t{1} << K> Children(std::size_t l, std::size_t c);
  void MarkLivePairs(const std::vector<PageVector<Bounds>>& levels, PageVector<std::uint8_t>& live,
                     std::size_t l, std::size_t a, std::size_t b) const;
  // Step 2: words_ holds, in input order, the sort key and index of every point of a live cell
  // whose |w|² reaches the threshold: every point that can still be in the kept pair.
  void CollectWords(const CellGrid& grid, double threshold, const Vec<K>& wLo, const Vec<K>& scale);
  // Step 3 (after SortByKey has put words_ in curve order): one word per position, the one of its
  // first point in input order; the pairs dropped have no value the kept pair could come from.
  void DropRepeatedPoints();
  // Step 3: the node over words_[begin, end) and its subtrees, in nodes_ before them, each with the
  // bounds of its points; returns the node's place.
  std::uint32_t Build(std::uint32_t begin, std::uint32_t end);
  // Step 4: every pair within a node, or across two nodes (whose Ceiling is `bound`), that can
  // reach the kept value has been offered to it, so it is the loop's pair.
  void VisitSelf(const Span& a);
  void VisitPair(const Span& a, const Span& b, double bound);
  void EvaluateLeaves(const Span& a, const Span& b);
  void Evaluate(std::uint32_t p, std::uint32_t q);

  // The bound of steps 2 and 4: at or above the computed value of every pair of a point in a with a
  // point in b.
  double Ceiling(const Bounds& a, const Bounds& b) const;
  // The point of word s, and its w.
  std::size_t Index(std::uint32_t s) const { return words_[s] & 0xFFFFFFFFu; }
  Vec<K> Working(std::uint32_t s) const { return frame_(points_.Point(Index(s))); }

  // What the bounds know of a group of points: the box of their w and their greatest |w|² as
  // computed. Without points the box is empty (lo above hi).
  struct Bounds {
    Vec<K> lo = Filled(std::numeric_limits<double>::infinity());
    Vec<K> hi = Filled(-std::numeric_limits<double>::infinity());
    double r2 = 0;

    static constexpr Vec<K> Filled(double v) {
      Vec<K> a{};
      a.fill(v);
      return a;
    }
    static Bounds Of(const Vec<K>& w) { return {w, w, SquaredNorm<K>(w)}; }
    bool filled() const { return lo[0] <= hi[0]; }
    void Include(const Bounds& b) {
      for (std::size_t k = 0; k < K; ++k) {
        lo[k] = std::min(lo[k], b.lo[k]);
        hi[k] = std::max(hi[k], b.hi[k]);
      }
      r2 = std::max(r2, b.r2);
    }
  };

  struct Node : Bounds {
    std::uint32_t right = 0;  // place of the right child, 0 for a leaf (the left one follows)
    std::uint32_t split = 0;  // first point of the right child
  };

  // A cell of the coarse grid that step 1 fills and step 2 marks: the bounds of the points in it.
  using Cell = Bounds;

  // Which cell of the grid holds a working point. Any rule would do that gives every point one cell
  // and the same one each time: the cells' bounds are made from the points themselves.
  struct CellIndex {
    int bits = 0;
    Vec<K> lo, factor;  // factor: cells a side per unit of w
    double last = 0;    // the last cell's number on an axis

    std::size_t operator()(const Vec<K>& w) const {
      std::size_t cell = 0;
      for (std::size_t k = K; k-- > 0;) {
        const double t = (w[k] - lo[k]) * factor[k];
        // Below 2^12: the signed conversion needs no test of the sign bit that the unsigned one
        // makes.
        const auto c =
            t > 0 ? static_cast<std::size_t>(static_cast<std::int64_t>(std::min(t, last))) : 0;
        cell = (cell << bits) | c;
      }
      return cell;
    }
  };

  // The points one after another, for the passes of steps 1 and 2 over all of them: At gives a
  // point's w and |w|² as SquaredNorm computes it, CellOf its cell, Plain gives w as a Vec.
  struct FramePoints {
    const Axes<kAxes, S>& points;
    const Frame& frame;
    // A copy: the loops over all points keep its numbers in registers, where a reference could
    // alias the doubles they store.
    CellIndex index;

    Vec<K> At(std::size_t i, double& r2) const {
      const Vec<K> w = frame(points.Point(i));
      r2 = SquaredNorm<K>(w);
      return w;
    }
    std::size_t CellOf(const Vec<K>& w) const { return index(w); }
    static const Vec<K>& Plain(const Vec<K>& w) { return w; }
  };

  // The points of a search in the plane about a centre (Frame Offset<2>), both coordinates of a
  // point side by side through the operations written for one: the same w, |w|² and cell, bit for
  // bit.
  struct PlanePoints {
    PlanePoints(const Axes<kAxes, S>& points, const Offset<2>& frame, const CellIndex& index)
        : x(points.axis[0]),
          y(points.axis[1]),
          centre(LoadPair(frame.centre.data())),
          lo(LoadPair(index.lo.data())),
          factor(LoadPair(index.factor.data())),
          last(Pair{index.last, index.last}),
          bits(index.bits) {}

    // w = P − c of point i, and |w|² as SquaredNorm computes it.
    Pair At(std::size_t i, double& r2) const {
      const Pair w = Pair{x[i], y[i]} - centre;
      const Pair squares = w * w;
      r2 = squares[0] + squares[1];
      return w;
    }

    // CellIndex's rule: t > 0 ? t : 0, then that or last, whichever is less, is
    // t > 0 ? min(t, last) : 0 for the finite t of a finite w.
    std::size_t CellOf(Pair w) const {
      Pair t = (w - lo) * factor;
      t = t > 0 ? t : Pair{0, 0};
      t = last < t ? last : t;
      const auto c0 = static_cast<std::size_t>(static_cast<std::int64_t>(t[0]));
      const auto c1 = static_cast<std::size_t>(static_cast<std::int64_t>(t[1]));
      return (c1 << bits) | c0;
    }
    static Vec<2> Plain(Pair w) { return {w[0], w[1]}; }

    Coordinates<S> x, y;
    Pair centre, lo, factor, last;
    int bits;
  };

  // The coarse grid over the working box: 2^bits cells a side, numbered row by row (axis 0
  // fastest), and the tree above it: levels[l] holds the 2^(K·l) cells of level l, each the union
  // of 2^K cells of level l + 1; the last level is the grid. `live` marks the cells of the grid
  // whose points can still take part in a pair of value M.
  struct CellGrid {
    CellIndex index;
    std::vector<PageVector<Cell>> levels;  // one array a level, a few dozen at most: the heap's
    PageVector<std::uint32_t> counts;      // of the grid's points, NaN left out
    PageVector<std::uint8_t> live;
    double r2Max = -1;          // the greatest |w|² of the points (NaN left out)
    std::size_t outermost = 0;  // the first point that has it
  };

  // A node and the run of points it holds.
  struct Span {
    std::uint32_t at, begin, end;
    Span left(const PageVector<Node>& nodes) const { return {at + 1, begin, nodes[at].split}; }
    Span right(const PageVector<Node>& nodes) const {
      return {nodes[at].right, nodes[at].split, end};
    }
  };

  const Value& value_;
  const Axes<kAxes, S>& points_;
  const Frame& frame_;
  const double slack_;
  Kept& kept_;
  PageVector<std::uint64_t> words_;  // curve key << 32 | point index, in curve order
  PageVector<Node> nodes_;
};

// ---- Steps 1 to 4 in the order they run

template <std::size_t K, class Value, class Frame, std::size_t S>
bool PairSearch<K, Value, Frame, S>::Run(const Vec<K>& wLo, const Vec<K>& wHi, double minimumSeed) {
  const Axes<kAxes, S>& points = points_;
  Vec<K> scale;
  for (std::size_t k = 0; k < K; ++k) scale[k] = wHi[k] > wLo[k] ? 1 / (wHi[k] - wLo[k]) : 0;

  CellGrid grid = FillCells(wLo, scale);
  SeedFromDoubleNormals(value_, points, grid.outermost, kept_);
  if (kept_.q < minimumSeed) return false;
  MarkLiveCells(grid);

  // Step 2: the points that can still be in the kept pair, with their sort keys.
  const double threshold = RadiusThreshold(kept_.q, std::sqrt(grid.r2Max), slack_);
  // The points of live cells are as many as step 2 can keep, or more.
  std::size_t liveCount = 0;
  for (std::size_t c = 0; c < grid.live.size(); ++c) liveCount += grid.live[c] ? grid.counts[c] : 0;
  words_.reserve(liveCount);
  CollectWords(grid, threshold, wLo, scale);
  if (words_.size() <= kDirectLimit) {  // so few that every pair is evaluated outright
    for (std::size_t a = 0; a < words_.size(); ++a) {
      const std::size_t i = words_[a] & 0xFFFFFFFFu;
      const auto p = points.Point(i);
      for (std::size_t b = a + 1; b < words_.size(); ++b) {
        const std::size_t j = words_[b] & 0xFFFFFFFFu;
        const double q = value_(p.data(), points.Point(j).data());
        if (q >= kept_.q) kept_.Offer(q, i, j);
      }
    }
    return true;
  }
  SortByKey(words_.data(), words_.data() + words_.size(), 30);
  DropRepeatedPoints();

  const std::size_t m = words_.size();
  nodes_.reserve(m / 2 + 1);
  Build(0, static_cast<std::uint32_t>(m));
  VisitSelf({0, 0, static_cast<std::uint32_t>(m)});
  return true;
}

// ---- Step 1

// The grid: about one cell per 64 points, at most 2^12 cells, few enough for the cells' bounds
// to cost little memory, fine enough to shed the inside of an outline. The levels above it make
// a quadtree (an octree in space) of the cells, which step 2 walks.
template <std::size_t K, class Value, class Frame, std::size_t S>
auto PairSearch<K, Value, Frame, S>::FillCells(const Vec<K>& wLo, const Vec<K>& scale) -> CellGrid {
  const std::size_t n = points_.size();
  CellGrid grid;
  const int totalBits = std::clamp(static_cast<int>(std::bit_width(n)) - 6, 0, 12);
  const int bits = totalBits / static_cast<int>(K);
  const double cellsASide = static_cast<double>(1u << bits);
  grid.index.bits = bits;
  grid.index.lo = wLo;
  for (std::size_t k = 0; k < K; ++k) grid.index.factor[k] = scale[k] * cellsASide;
  grid.index.last = cellsASide - 1;
  grid.levels.resize(static_cast<std::size_t>(bits) + 1);
  std::size_t count = 1;
  for (auto& level : grid.levels) {
    level.resize(count);
    count <<= K;
  }
  grid.counts.assign(grid.levels.back().size(), 0);
  Cell* const finest = grid.levels.back().data();
  std::uint32_t* const counts = grid.counts.data();
  double r2Max = -1;
  std::size_t outermost = 0;
  // Each cell's box is read and written again when the next point falls in the same cell, as the
  // points of an outline mostly do: that chain through memory sets the pace. Taking the plane's two
  // coordinates side by side measured only 0.3 ms faster on the 1M outline (4.65 against 4.95 ms
  // for this pass), so one loop serves every frame.
  const FramePoints walk{points_, frame_, grid.index};
  for (std::size_t i = 0; i < n; ++i) {
    double r2;
    const Vec<K> w = walk.At(i, r2);
    if (!(r2 >= 0)) continue;  // NaN
    if (r2 > r2Max) {
      r2Max = r2;
      outermost = i;
    }
    const std::size_t cell = walk.CellOf(w);
    finest[cell].Include({w, w, r2});
    ++counts[cell];
  }
  // Some point is free of NaN, so the first of them has set r2Max and outermost.
  grid.r2Max = r2Max;
  grid.outermost = outermost;
  for (std::size_t l = grid.levels.size() - 1; l > 0; --l) {
    const std::size_t side = std::size_t{1} << l;
    for (std::size_t c = 0; c < grid.levels[l].size(); ++c) {
      const Cell& child = grid.levels[l][c];
      if (!child.filled()) continue;
      std::size_t parent = 0, stride = 1, rest = c;
      for (std::size_t k = 0; k < K; ++k) {
        parent += (rest % side) / 2 * stride;
        rest /= side;
        stride *= side / 2;
      }
      grid.levels[l - 1][parent].Include(child);
    }
  }
  return grid;
}

// The greatest value of a pair with point `from` (NaN values left out), and the first point that
// gives it; `from` and −∞ when every value is NaN. The values are computed a block at a time into
// an array, a loop without branches that the compiler turns into vector instructions; the greatest
// of a block is found by four chains of comparisons side by side (a reduction with four
// accumulators), and only the first block to hold the greatest value is searched again for its
// first point. (The chains written out as pairs of lanes measured no faster.)
template <class Value, std::size_t S>
std::size_t FarthestFrom(const Value& value, const Axes<Value::kAxes, S>& points, std::size_t from,
                         double& farthest) {
  constexpr std::size_t kBlock = 256, kChains = 4;
  const auto a = points.Point(from);
  const std::size_t n = points.size();
  std::array<double, kBlock> values;
  double best = -std::numeric_limits<double>::infinity();
  std::size_t bestBlock = n;
  for (std::size_t start = 0; start < n; start += kBlock) {
    const std::size_t count = std::min(kBlock, n - start);
    for (std::size_t j = 0; j < count; ++j)
      values[j] = value(a.data(), points.Point(start + j).data());
    std::array<double, kChains> chain;
    chain.fill(-std::numeric_limits<double>::infinity());
    std::size_t j = 0;
    for (; j + kChains <= count; j += kChains)
      for (std::size_t c = 0; c < kChains; ++c)
        chain[c] = values[j + c] > chain[c] ? values[j + c] : chain[c];
    for (; j < count; ++j) chain[0] = values[j] > chain[0] ? values[j] : chain[0];
    for (std::size_t c = 1; c < kChains; ++c) chain[0] = chain[c] > chain[0] ? chain[c] : chain[0];
    if (chain[0] > best) {
      best = chain[0];
      bestBlock = start;
    }
  }
  farthest = best;
  if (bestBlock == n) return from;
  std::size_t k = bestBlock;
  while (!(value(a.data(), points.Point(k).data()) == best)) ++k;
  return k;
}

// Step 1: sweeps from `from` (the point farthest from c), each to the point of greatest value with
// the point it starts from, each offering the pair found, until one leads back to where the
// previous one started (a double normal). Which of several equal pairs is offered does not matter:
// every pair of the final greatest value is evaluated again in step 4.
template <class Value, std::size_t S>
void SeedFromDoubleNormals(const Value& value, const Axes<Value::kAxes, S>& points,
                           std::size_t from, Kept& kept) {
  std::size_t previous = from;
  for (int sweep = 0; sweep < 3; ++sweep) {
    double farthest;
    const std::size_t next = FarthestFrom(value, points, from, farthest);
    kept.Offer(farthest, from, next);
    if (next == previous || next == from) break;
    previous = from;
    from = next;
  }
}

// ---- Step 2

// Cells that can hold no point of a pair that is kept: those none of whose pairs with a cell
// (itself included) has a bound reaching M, since M only rises and a pair's value stays within the
// bound of any two boxes holding its points. Their points never reach the sort, which for an
// outline is most of them. The tree of cells is walked from its root as in step 4, pruning by
// bounds.
template <std::size_t K, class Value, class Frame, std::size_t S>
void PairSearch<K, Value, Frame, S>::MarkLiveCells(CellGrid& grid) const {
  grid.live.assign(grid.levels.back().size(), 0);
  if (grid.levels[0][0].filled()) MarkLivePairs(grid.levels, grid.live, 0, 0, 0);
}

// The children of cell c of level l, as places on level l + 1.
template <std::size_t K, class Value, class Frame, std::size_t S>
auto PairSearch<K, Value, Frame, S>::Children(std::size_t l, std::size_t c)
    -> std::array<std::size_t, std::size_t{1} << K> {
  const std::size_t side = std::size_t{1} << l;
  std::array<std::size_t, std::size_t{1} << K> children{};
  for (std::size_t b = 0; b < children.size(); ++b) {
    std::size_t place = 0, stride = 1, rest = c;
    for (std::size_t k = 0; k < K; ++k) {
      place += (rest % side * 2 + ((b >> k) & 1)) * stride;
      rest /= side;
      stride *= 2 * side;
    }
    children[b] = place;
  }
  return children;
}

// The cells below cells a ≤ b of level l that take part in a pair whose bound reaches M.
template <std::size_t K, class Value, class Frame, std::size_t S>
void PairSearch<K, Value, Frame, S>::MarkLivePairs(const std::vector<PageVector<Cell>>& levels,
                                                   PageVector<std::uint8_t>& live, std::size_t l,
                                                   std::size_t a, std::size_t b) const {
  const Cell& A = levels[l][a];
  const Cell& B = levels[l][b];
  if (Ceiling(A, B) < kept_.q) return;
  if (l + 1 == levels.size()) {
    live[a] = live[b] = 1;
    return;
  }
  const auto childrenA = Children(l, a), childrenB = Children(l, b);
  for (std::size_t s = 0; s < childrenA.size(); ++s) {
    if (!levels[l + 1][childrenA[s]].filled()) continue;
    for (std::size_t t = a == b ? s : 0; t < childrenB.size(); ++t)
      if (levels[l + 1][childrenB[t]].filled())
        MarkLivePairs(levels, live, l + 1, childrenA[s], childrenB[t]);
  }
}

// Bit b of a number moved to bit K·b, for the numbers below 2^Bits.
template <std::size_t K, std::size_t Bits>
constexpr std::array<std::uint32_t, std::size_t{1} << Bits> SpreadBits() {
  std::array<std::uint32_t, std::size_t{1} << Bits> table{};
  for (std::uint32_t v = 0; v < table.size(); ++v)
    for (std::size_t b = 0; b < Bits; ++b) table[v] |= ((v >> b) & 1u) << (K * b);
  return table;
}

// Morton code of w quantised on a grid over the box [lo, lo + 1/scale): 15 bits per axis in 2D,
// 10 in 3D, 30 bits in all.
template <std::size_t K>
std::uint64_t MortonKey(const Vec<K>& w, const Vec<K>& lo, const Vec<K>& scale) {
  constexpr double kCells = K == 2 ? 32768 : 1024;
  std::array<std::uint32_t, K> cell;
  for (std::size_t k = 0; k < K; ++k) {
    const double t = (w[k] - lo[k]) * scale[k] * kCells;
    cell[k] = t > 0 ? static_cast<std::uint32_t>(std::min(t, kCells - 1)) : 0;
  }
  if constexpr (K == 2) {
    static constexpr auto kSpread = SpreadBits<2, 8>();
    const auto spread = [](std::uint32_t v) {
      return std::uint64_t{kSpread[v & 255]} | std::uint64_t{kSpread[v >> 8]} << 16;
    };
    return spread(cell[0]) | spread(cell[1]) << 1;
  } else {
    static constexpr auto kSpread = SpreadBits<3, 10>();
    return std::uint64_t{kSpread[cell[0]]} | std::uint64_t{kSpread[cell[1]]} << 1 |
           std::uint64_t{kSpread[cell[2]]} << 2;
  }
}

// Step 2's words: the key in the upper half of a word, the point's index in the lower. A NaN
// coordinate makes |w|² NaN, which fails the comparison.
template <std::size_t K, class Value, class Frame, std::size_t S>
void PairSearch<K, Value, Frame, S>::CollectWords(const CellGrid& grid, double threshold,
                                                  const Vec<K>& wLo, const Vec<K>& scale) {
  const std::size_t n = points_.size();
  const std::uint8_t* const live = grid.live.data();
  const auto collect = [&](const auto& walk) {
    for (std::size_t i = 0; i < n; ++i) {
      double r2;
      const auto w = walk.At(i, r2);
      if (r2 >= threshold && live[walk.CellOf(w)])
        words_.push_back((MortonKey<K>(walk.Plain(w), wLo, scale) << 32) | i);
    }
  };
  // In the plane about a centre the two coordinates go side by side: measured in the search's
  // process, this pass over the 1M outline takes 1.4 ms against 1.8 ms one coordinate at a time.
  if constexpr (std::is_same_v<Frame, Offset<2>>)
    collect(PlanePoints(points_, frame_, grid.index));
  else
    collect(FramePoints{points_, frame_, grid.index});
}

// ---- Step 3

// Sorts 64-bit words by their upper 32 bits, which hold a key of `keyBits` bits (the Morton keys),
// by an MSD radix sort in place, with no second buffer to fill (an American flag sort): the words
// are dealt into buckets by the top bits of the key (up to 16 bits at first, for about one bucket
// per 16 words, then 6 bits at a time), each word cycled to the next free place of its bucket, and
// each bucket is sorted in turn by the bits below; short runs are sorted by insertion.
void SortByKey(std::uint64_t* begin, std::uint64_t* end, int keyBits) {
  const auto n = static_cast<std::size_t>(end - begin);
  if (n <= 32 || keyBits == 0) {
    for (std::size_t a = 1; a < n; ++a) {
      const std::uint64_t word = begin[a];
      std::size_t b = a;
      for (; b > 0 && (begin[b - 1] >> 32) > (word >> 32); --b) begin[b] = begin[b - 1];
      begin[b] = word;
    }
    return;
  }
  const int digit = keyBits < 30 ? std::min(keyBits, 6)
                                 : std::clamp(static_cast<int>(std::bit_width(n)) - 4, 6, 16);
  const int shift = 32 + keyBits - digit;
  const std::size_t buckets = std::size_t{1} << digit;
  const std::uint64_t mask = buckets - 1;
  // The tables of the first deal come from the heap, the others' from the stack.
  std::array<std::uint32_t, 2 * 64 + 1> small;
  PageVector<std::uint32_t> large(buckets > 64 ? 2 * buckets + 1 : 0);
  std::uint32_t* start = buckets > 64 ? large.data() : small.data();
  std::uint32_t* next = start + buckets + 1;
  std::fill(start, next, 0);
  for (const std::uint64_t* w = begin; w != end; ++w) ++start[((*w >> shift) & mask) + 1];
  for (std::size_t k = 1; k <= buckets; ++k) start[k] += start[k - 1];
  std::copy(start, start + buckets, next);
  // Each word goes to the next free place of its bucket, and the word found there moves on.
  for (std::size_t bucket = 0; bucket < buckets; ++bucket) {
    while (next[bucket] < start[bucket + 1]) {
      std::uint64_t word = begin[next[bucket]];
      std::size_t to = (word >> shift) & mask;
      while (to != bucket) {
        std::swap(word, begin[next[to]++]);
        to = (word >> shift) & mask;
      }
      begin[next[bucket]++] = word;
    }
  }
  for (std::size_t bucket = 0; bucket < buckets; ++bucket)
    if (start[bucket + 1] - start[bucket] > 1)
      SortByKey(begin + start[bucket], begin + start[bucket + 1], keyBits - digit);
}

// Keeps one point of each position: the first in input order. Pairs within a position have the
// value 0 and are never kept, and every pair across two positions takes the value of the pair of
// their first points (coordinates that compare equal give equal differences, up to the sign of a
// zero, which every square drops), which is the earliest of those pairs in the visit order. Equal
// points have equal keys, so only runs of equal keys are compared.
template <std::size_t K, class Value, class Frame, std::size_t S>
void PairSearch<K, Value, Frame, S>::DropRepeatedPoints() {
  const Axes<kAxes, S>& points = points_;
  const auto key = [](std::uint64_t w) { return w >> 32; };
  const auto index = [](std::uint64_t w) { return static_cast<std::size_t>(w & 0xFFFFFFFFu); };
  const auto before = [&](std::uint64_t a, std::uint64_t b) {
    const std::size_t i = index(a), j = index(b);
    for (std::size_t k = 0; k < kAxes; ++k)
      if (points.axis[k][i] != points.axis[k][j]) return points.axis[k][i] < points.axis[k][j];
    return i < j;
  };
  const auto same = [&](std::uint64_t a, std::uint64_t b) {
    for (std::size_t k = 0; k < kAxes; ++k)
      if (points.axis[k][index(a)] != points.axis[k][index(b)]) return false;
    return true;
  };
  std::size_t out = 0;
  for (std::size_t s = 0; s < words_.size();) {
    std::size_t e = s + 1;
    while (e < words_.size() && key(words_[e]) == key(words_[s])) ++e;
    if (e - s > 1)
      std::sort(words_.begin() + static_cast<std::ptrdiff_t>(s),
                words_.begin() + static_cast<std::ptrdiff_t>(e), before);
    for (std::size_t t = s; t < e; ++t)
      if (t == s || !same(words_[t - 1], words_[t])) words_[out++] = words_[t];
    s = e;
  }
  words_.resize(out);
}

// The tree of the curve's cells: a run splits where the highest bit in which its first and last
// keys differ turns to 1, so that each node is a cell of the curve halved along one axis (a run
// of one key, points in one cell, splits in the middle). Each node is stored before its left
// subtree and its right subtree. Returns the node's place.
template <std::size_t K, class Value, class Frame, std::size_t S>
std::uint32_t PairSearch<K, Value, Frame, S>::Build(std::uint32_t begin, std::uint32_t end) {
  const auto at = static_cast<std::uint32_t>(nodes_.size());
  nodes_.emplace_back();
  Node node;
  if (end - begin <= kLeafSize) {
    for (std::uint32_t s = begin; s < end; ++s) node.Include(Bounds::Of(Working(s)));
  } else {
    const std::uint64_t first = words_[begin] >> 32, last = words_[end - 1] >> 32;
    node.split = begin + (end - begin) / 2;
    if (first != last) {
      const std::uint64_t bit = std::uint64_t{1} << (63 - std::countl_zero(first ^ last));
      const auto from = words_.begin() + begin, to = words_.begin() + end;
      node.split =
          begin + static_cast<std::uint32_t>(
                      std::partition_point(
                          from, to, [bit](std::uint64_t w) { return ((w >> 32) & bit) == 0; }) -
                      from);
    }
    Build(begin, node.split);
    node.right = Build(node.split, end);
    node.Include(nodes_[at + 1]);
    node.Include(nodes_[node.right]);
  }
  nodes_[at] = node;
  return at;
}

// ---- Step 4

template <std::size_t K, class Value, class Frame, std::size_t S>
void PairSearch<K, Value, Frame, S>::VisitSelf(const Span& a) {
  const Node& node = nodes_[a.at];
  if (Ceiling(node, node) < kept_.q) return;
  if (node.right == 0) {
    for (std::uint32_t p = a.begin; p < a.end; ++p)
      for (std::uint32_t q = p + 1; q < a.end; ++q) Evaluate(p, q);
    return;
  }
  const Span left = a.left(nodes_), right = a.right(nodes_);
  VisitPair(left, right, Ceiling(nodes_[left.at], nodes_[right.at]));
  VisitSelf(left);
  VisitSelf(right);
}

// Two nodes over disjoint runs of points; `bound` is their Ceiling.
template <std::size_t K, class Value, class Frame, std::size_t S>
void PairSearch<K, Value, Frame, S>::VisitPair(const Span& a, const Span& b, double bound) {
  if (bound < kept_.q) return;
  const bool aLeaf = nodes_[a.at].right == 0;
  const bool bLeaf = nodes_[b.at].right == 0;
  if (aLeaf && bLeaf) {
    EvaluateLeaves(a, b);
    return;
  }
  const bool splitA = !aLeaf && (bLeaf || a.end - a.begin >= b.end - b.begin);
  const Span& split = splitA ? a : b;
  const Span& other = splitA ? b : a;
  const Span first = split.left(nodes_), second = split.right(nodes_);
  const double firstBound = Ceiling(nodes_[first.at], nodes_[other.at]);
  const double secondBound = Ceiling(nodes_[second.at], nodes_[other.at]);
  if (firstBound >= secondBound) {
    VisitPair(first, other, firstBound);
    VisitPair(second, other, secondBound);
  } else {
    VisitPair(second, other, secondBound);
    VisitPair(first, other, firstBound);
  }
}

// Each point of one leaf is first bounded against the other leaf as a whole, as a node of its
// own.
template <std::size_t K, class Value, class Frame, std::size_t S>
void PairSearch<K, Value, Frame, S>::EvaluateLeaves(const Span& a, const Span& b) {
  const Node& other = nodes_[b.at];
  for (std::uint32_t p = a.begin; p < a.end; ++p) {
    if (Ceiling(Bounds::Of(Working(p)), other) < kept_.q) continue;
    for (std::uint32_t q = b.begin; q < b.end; ++q) Evaluate(p, q);
  }
}

template <std::size_t K, class Value, class Frame, std::size_t S>
void PairSearch<K, Value, Frame, S>::Evaluate(std::uint32_t p, std::uint32_t q) {
  const std::size_t i = Index(p), j = Index(q);
  const double value = value_(points_.Point(i).data(), points_.Point(j).data());
  if (value >= kept_.q) kept_.Offer(value, i, j);
}

template <std::size_t K, class Value, class Frame, std::size_t S>
double PairSearch<K, Value, Frame, S>::Ceiling(const Bounds& a, const Bounds& b) const {
  double far = 0, gap = 0;
  for (std::size_t k = 0; k < K; ++k) {
    const double f = std::max(a.hi[k] - b.lo[k], b.hi[k] - a.lo[k]);
    far += f * f;
    const double low = a.lo[k] + b.lo[k];
    const double high = a.hi[k] + b.hi[k];
    const double g = low > 0 ? low : high < 0 ? -high : 0;
    gap += g * g;
  }
  const double radii = a.r2 + b.r2;
  return std::min(far, 2 * radii - gap) + kSlack * radii + slack_;
}

// The bounding box of the points without NaN, and how many there are.
template <std::size_t A>
struct Extent {
  Vec<A> lo, hi;
  std::size_t count = 0;

  // Squares of coordinate differences and sums of radii stay far from overflow.
  bool Bounded() const {
    for (std::size_t k = 0; k < A; ++k)
      if (!(std::abs(lo[k]) <= kLargest && std::abs(hi[k]) <= kLargest)) return false;
    return true;
  }
  double Spread() const {
    double spread = 0;
    for (std::size_t k = 0; k < A; ++k) spread = std::max(spread, hi[k] - lo[k]);
    return spread;
  }
  Vec<A> Centre() const {
    Vec<A> c;
    for (std::size_t k = 0; k < A; ++k) c[k] = lo[k] + (hi[k] - lo[k]) / 2;
    return c;
  }
};

// Two chains of comparisons of one axis, which a NaN fails, as the two lanes of a pair
// (v < lo ? v : lo is std::min(lo, v)); an odd last value joins the first. Measured in the search's
// process, the pairs take the box of the 1M torus in 1.8 to 2.0 ms against 2.4 to 2.5 ms for the
// same chains written one value at a time, and of the 1M outline in 0.95 to 1.1 ms against 1.4 to
// 1.6 ms.
struct Chains {
  Pair lo = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  Pair hi = -lo;
  PairMask unordered = {0, 0};

  void Take(Pair pair) {
    lo = pair < lo ? pair : lo;
    hi = pair > hi ? pair : hi;
    unordered |= pair != pair;
  }
  // The least and greatest of the axis, `last` (the odd last value, if any) included; nan set when
  // a value was NaN.
  void Close(const double* last, double& least, double& greatest, bool& nan) const {
    double lo0 = lo[0], hi0 = hi[0];
    if (last) {
      lo0 = *last < lo0 ? *last : lo0;
      hi0 = *last > hi0 ? *last : hi0;
      nan = nan || *last != *last;
    }
    nan = nan || (unordered[0] | unordered[1]) != 0;
    least = std::min(lo0, lo[1]);
    greatest = std::max(hi0, hi[1]);
  }
};

template <std::size_t A, std::size_t S>
Extent<A> Measure(const Axes<A, S>& points) {
  Extent<A> e;
  bool nan = false;
  const std::size_t n = points.size(), paired = n - n % 2;
  const auto last = [&](std::size_t k) {
    return n % 2 ? &points.axis[k].data()[paired * S] : nullptr;
  };
  if constexpr (S == 1) {
    for (std::size_t k = 0; k < A; ++k) {
      Chains chains;
      for (std::size_t i = 0; i < paired; i += 2) chains.Take(LoadPair(points.axis[k].data() + i));
      chains.Close(last(k), e.lo[k], e.hi[k], nan);
    }
  } else {
    // Rows: every axis in one pass, which reads each row once rather than once per axis
    // (FindFarthestPair on the 1M torus in rows, in process: 19 to 21 ms against 23 to 24 ms with
    // a pass per axis; 16 ms in columns).
    std::array<Chains, A> chains;
    for (std::size_t i = 0; i < paired; i += 2)
      for (std::size_t k = 0; k < A; ++k)
        chains[k].Take(Pair{points.axis[k][i], points.axis[k][i + 1]});
    for (std::size_t k = 0; k < A; ++k) chains[k].Close(last(k), e.lo[k], e.hi[k], nan);
  }
  e.count = points.size();
  if (!nan) return e;
  // A point with a NaN coordinate leaves its other coordinates out too.
  e.lo.fill(std::numeric_limits<double>::infinity());
  e.hi.fill(-std::numeric_limits<double>::infinity());
  e.count = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (points.HasNaN(i)) continue;
    ++e.count;
    for (std::size_t k = 0; k < A; ++k) {
      e.lo[k] = std::min(e.lo[k], points.axis[k][i]);
      e.hi[k] = std::max(e.hi[k], points.axis[k][i]);
    }
  }
  return e;
}

// The distance searches: working coordinates about the centre of the bounding box.
template <std::size_t A, class Value, std::size_t S>
FarthestPair SearchDistance(const Axes<A, S>& points) {
  const Value value{};
  const std::size_t n = points.size();
  if (n < kDirectLimit || n > 0xFFFFFFFFu) return VisitAllPairs(value, points);
  const Extent<A> extent = Measure(points);
  // Without two points free of NaN, or all at one position, every value is 0 or NaN.
  if (extent.count < 2 || extent.Spread() == 0) return {};
  if (!extent.Bounded() || extent.Spread() < kSmallestSpread) return VisitAllPairs(value, points);

  const Offset<A> frame{extent.Centre()};
  Kept kept;
  try {
    PairSearch<A, Value, Offset<A>, S>(value, points, frame, kTiny, kept)
        .Run(frame(extent.lo), frame(extent.hi), 0);
  } catch (const std::bad_alloc&) {
    return VisitAllPairs(value, points);  // needs no memory
  }
  return kept.Result();
}

}  // namespace

FarthestPair FindFarthestPair(Coordinates<1> x, Coordinates<1> y) {
  return SearchDistance<2, PlaneDistance>(Axes<2, 1>{{x, y}});
}
FarthestPair FindFarthestPair(Coordinates<2> x, Coordinates<2> y) {
  return SearchDistance<2, PlaneDistance>(Axes<2, 2>{{x, y}});
}
FarthestPair FindFarthestPair(Coordinates<1> x, Coordinates<1> y, Coordinates<1> z) {
  return SearchDistance<3, SpaceDistance>(Axes<3, 1>{{x, y, z}});
}
FarthestPair FindFarthestPair(Coordinates<3> x, Coordinates<3> y, Coordinates<3> z) {
  return SearchDistance<3, SpaceDistance>(Axes<3, 3>{{x, y, z}});
}

namespace {

// The search across d works in the plane across d: with e1 and e2 completing d/|d| to an
// orthonormal frame (to within rounding), the working coordinates are (P − c)·e1 and (P − c)·e2,
// taken about the centre of their own bounding box. The computed value of a pair exceeds the
// squared distance of its two working points by at most about 300u·ρ3², ρ3 the greatest distance of
// a point from c: the value's cancellation costs up to 50u·|Δ|² with |Δ| ≤ 2ρ3, |d| differs from 1
// by 3u, the frame is orthonormal to 15u, and each working coordinate is off by up to 10u·ρ3. The
// bounds add 2^-33·ρ3², more than a thousand times that.
template <std::size_t S>
FarthestPair SearchAcross(const Axes<3, S>& points, const std::array<double, 3>& d) {
  const DistanceAcross value{d[0], d[1], d[2]};
  const std::size_t n = points.size();
  const double dn = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  const bool unit =
      std::abs(d[0]) <= 1 && std::abs(d[1]) <= 1 && std::abs(d[2]) <= 1 && dn > 0.5 && dn < 2;
  if (n < kDirectLimit || n > 0xFFFFFFFFu || !unit) return VisitAllPairs(value, points);
  const Extent<3> extent = Measure(points);
  if (extent.count < 2 || extent.Spread() == 0) return {};
  if (!extent.Bounded() || extent.Spread() < kSmallestSpread) return VisitAllPairs(value, points);

  Across frame;
  frame.centre = extent.Centre();
  const Vec<3> axis = {d[0] / dn, d[1] / dn, d[2] / dn};
  std::size_t least = 0;  // the coordinate axis farthest from d
  for (std::size_t k = 1; k < 3; ++k)
    if (std::abs(axis[k]) < std::abs(axis[least])) least = k;
  Vec<3> e1 = {0, 0, 0};
  e1[(least + 1) % 3] = axis[(least + 2) % 3];
  e1[(least + 2) % 3] = -axis[(least + 1) % 3];
  const double e1n = std::sqrt(SquaredNorm<3>(e1));
  for (double& v : e1) v /= e1n;
  Vec<3> e2 = {axis[1] * e1[2] - axis[2] * e1[1], axis[2] * e1[0] - axis[0] * e1[2],
               axis[0] * e1[1] - axis[1] * e1[0]};
  const double e2n = std::sqrt(SquaredNorm<3>(e2));
  for (double& v : e2) v /= e2n;
  frame.e1 = e1;
  frame.e2 = e2;

  // The plane's box, and ρ3², the greatest squared distance from c, which bounds every |Δ|²/4 and
  // so the rounding of the values; its own rounding is far inside the margin.
  Extent<2> plane;
  plane.lo.fill(std::numeric_limits<double>::infinity());
  plane.hi.fill(-std::numeric_limits<double>::infinity());
  double rho3 = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Vec<3> v = Offset<3>{frame.centre}(points.Point(i));
    const double r2 = SquaredNorm<3>(v);
    rho3 = r2 > rho3 ? r2 : rho3;
    const Vec<2> a = {v[0] * e1[0] + v[1] * e1[1] + v[2] * e1[2],
                      v[0] * e2[0] + v[1] * e2[1] + v[2] * e2[2]};
    for (std::size_t k = 0; k < 2; ++k) {
      plane.lo[k] = a[k] < plane.lo[k] ? a[k] : plane.lo[k];
      plane.hi[k] = a[k] > plane.hi[k] ? a[k] : plane.hi[k];
    }
  }
  const Vec<2> planeCentre = plane.Centre();
  frame.c1 = planeCentre[0];
  frame.c2 = planeCentre[1];
  const double absoluteSlack = 0x1p-33 * rho3 + kTiny;

  Kept kept;
  try {
    const Vec<2> wLo = {plane.lo[0] - frame.c1, plane.lo[1] - frame.c2};
    const Vec<2> wHi = {plane.hi[0] - frame.c1, plane.hi[1] - frame.c2};
    // Points within rounding of a line along d: no bound tells their pairs apart, rounding
    // decides, and the loop is as fast as any search.
    if (!PairSearch<2, DistanceAcross, Across, S>(value, points, frame, absoluteSlack, kept)
             .Run(wLo, wHi, 64 * absoluteSlack))
      return VisitAllPairs(value, points);
  } catch (const std::bad_alloc&) {
    return VisitAllPairs(value, points);
  }
  return kept.Result();
}

}  // namespace

FarthestPair FindFarthestPairAcross(Coordinates<1> x, Coordinates<1> y, Coordinates<1> z,
                                    const std::array<double, 3>& d) {
  return SearchAcross(Axes<3, 1>{{x, y, z}}, d);
}
FarthestPair FindFarthestPairAcross(Coordinates<3> x, Coordinates<3> y, Coordinates<3> z,
                                    const std::array<double, 3>& d) {
  return SearchAcross(Axes<3, 3>{{x, y, z}}, d);
}

}  // namespace shapemeasure
