// The engine of ExtremeFinder (extreme_finder.hpp).
//
// The sub-lists. Directions are sorted into the cells of a cube around the origin: the face is the
// axis and sign of the direction's largest component, the cell the square that the other two
// components, divided by that one, fall in. Level l has 2^l × 2^l cells on each face, each the
// union of four cells of level l + 1; level levels_ − 1 is the finest. A direction d of a cell is
// |d_a|·(σ, u, v) in the face's axes, (u, v) in the cell's square. Take Q, any point of the set
// (the farthest along the square's centre makes the lists shortest; the splits by blocks below
// take a rough one). Another point P can beat Q along some d of the cell only if (P − Q)·(σ, u, v)
// is at least 0 somewhere on the square, and that is linear in (u, v), so its greatest is at a
// corner (Reach). A point that fails, with a slack above the rounding error of two projections
// and of the test itself, has its computed projection strictly below Q's, and so below the
// greatest, for every direction of the cell. Each cell keeps the points that pass, found among
// those its parent cell kept (a point that cannot be greatest anywhere in the larger cell cannot in
// the smaller one). The least along d is the greatest along −d, so the cell of −d gives the points
// for the least.
//
// The lists below the two faces of an axis are made all at once, the first time a direction falls
// on either, and only the finest are kept. The tests run on two cells at a time, a lane of a pair
// of doubles each. On a smooth convex set of n points a finest list holds about n/4000 points at 7
// levels, a quarter of that at each further level, and each point is in about 7 of them; on flat
// stretches of a set a list can be long. Each level's lists hold about 5 times the points of such
// a set: a level costs a pass over them all.
//
// Blocks. Where the input order follows the shape (the vertices of a mesh), the coarse cells are
// split by blocks of consecutive points instead: a cell keeps the blocks whose box holds a point
// that could pass its test, and the first cells split by points read every point of the blocks
// kept. Every rounded operation of the test is monotone in each operand, so evaluated at the ends
// of a box's sides it bounds the test of every point in the box, rounding included: a block left
// out holds no point that would have passed. The lists keep input order, blocks being in it.
// Points in random order are sorted by direction first (SortByDirection), and the lists keep that
// order; where they lie on a shell around the centre, blocks of the sorted points are small too,
// and the coarse cells are split by those.
#include "points/extreme_finder.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <optional>
#include <type_traits>

#include "points/cone_tree.hpp"
#include "points/direction_index.hpp"
#include "points/lanes.hpp"
#include "points/projection_bounds.hpp"

namespace shapemeasure {

namespace projection {

namespace {

using projection_bounds::kFinderAbsoluteSlack;
using projection_bounds::kUnit;
using projection_bounds::LargestMagnitude;
using Vector = ExtremeFinder::Vector;
// The filters test each point against two cells (two opposite faces, or two of the quarters of a
// cell) with each operation, a lane of a Pair per cell. Measured against the same code with a lane
// loop for every operation (meshaxes_lis, whole runs on the bench's 200k-point inputs, medians of
// three sets of 11 to 21 interleaved runs on a busy machine): about 95 ms instead of 140 ms on the
// torus, 300 ms instead of 465 ms on the sphere.
using lanes::Max;
using lanes::Pair;
using lanes::PairMask;

// The finest level follows the number of directions asked for (LevelsFor): from 64 × 64 cells per
// face up to 512 × 512.
constexpr std::size_t kLeastLevels = 7, kMostLevels = 10;
// A list shorter than kShortList that barely shrinks, or one of kTinyList points or fewer, is not
// split further: the finest cells below share it. Long lists are split however little they shrink:
// on a Gaussian cloud of 1e7 points the lists of a few thousand points that stopped shrinking by a
// tenth at some level were shared down to the finest cells, and a direction looked at 25,000
// points instead of 3.5. Tiny lists cost a scan of a few points but keep the lists of a small set
// with many levels (the tests) within the memory set aside for them.
constexpr std::size_t kShortList = 64, kTinyList = 8;
// Tops looks at about this many points of a longer list, evenly spread over it. Any point of the
// list serves as Q; one near the top keeps the lists nearly as short, and the pass for Q costs a
// fraction of the split (sphere of 1e7 points, all three axes at 7 levels, in process: 3.1 s
// instead of 4.2 s with every point looked at; 3.4 s with 256 points, 3.2 s with 4096).
constexpr std::size_t kSampled = 1024;
constexpr std::size_t kBlock = 16;
// Cells of lower levels hold blocks, where blocks are used; from this level on, points.
constexpr std::size_t kBlockLevels = 4;

struct Cell {
  std::size_t level, face, i, j;
};

// Points (or blocks) by index, ascending, with room for `room` of them. Indices rather than
// copies of coordinates: the memory a run touches costs more than the gathers.
struct List {
  ScratchVector<std::uint32_t> index;  // its room; the first `count` are the list
  std::size_t count = 0;
  std::size_t size() const { return count; }
  void Make(std::size_t room) {
    index = ScratchVector<std::uint32_t>(room);
    count = 0;
  }
};

// A finest cell's points: a stretch of finest_, or, when empty, all points (no cell's list is
// empty: it holds its Q).
struct Stretch {
  std::uint32_t begin = 0, end = 0;
  bool all() const { return begin == end; }
};

// The terms of a cell's test. On face (axis a, sign σ) with the other axes b and c, a direction d
// of the cell is |d_a|·(σ, u, v) in the axes (a, b, c), with u = d_b/|d_a| and v = d_c/|d_a| in the
// cell's square [u0, u1] × [v0, v1]; the square is widened by 1e-9, far more than the rounding with
// which CellOf places a direction. `center` is the unit direction of the square's centre, along
// which Q is chosen.
struct CellTerms {
  Vector center;
  std::size_t a, b, c;
  double sign, u0, u1, v0, v1;
};

// Whether P, at w = P − Q, can reach Q's projection along some direction of the cell, give or take
// the slack, for two cells of one face at once. For d = |d_a|·(σ, u, v), w·d =
// |d_a|·(σ·w_a + u·w_b + v·w_c), and the bracket is linear in (u, v), so its greatest over the
// square is at a corner: the test is exact for the cell, not for a cone around it. It keeps P when
// that greatest is at least −2·slack. A P that fails has w·d < −2·slack·|d_a| + (rounding of the
// test, a few units of the size of the set) for every d of the cell, and |d_a| ≥ |d|/√3 because a
// is d's largest component, so w·d < −1.1·slack·|d|: beyond the rounding of two projections, P's
// computed projection is strictly below Q's.
struct Reach {
  Pair qa, qb, qc, sign, u0, u1, v0, v1;
  Pair limit;  // −2·slack

  // Each lane all ones where P (its coordinates along the face's axes) passes, zero where not.
  PairMask Passes(double a, double b, double c) const {
    const Pair wa = a - qa, wb = b - qb, wc = c - qc;
    return sign * wa + Max(u0 * wb, u1 * wb) + Max(v0 * wc, v1 * wc) >= limit;
  }

  // Whether some point of a box [a0, a1] × [b0, b1] × [c0, c1] can pass: each rounded operation of
  // Passes is monotone in each operand, so no point of the box computes more than the box's ends
  // give here, in the same order.
  PairMask BoxPasses(double a0, double a1, double b0, double b1, double c0, double c1) const {
    const Pair wb0 = b0 - qb, wb1 = b1 - qb, wc0 = c0 - qc, wc1 = c1 - qc;
    const Pair along = Max(sign * (a0 - qa), sign * (a1 - qa));
    const Pair across = Max(Max(u0 * wb0, u1 * wb0), Max(u0 * wb1, u1 * wb1));
    const Pair down = Max(Max(v0 * wc0, v1 * wc0), Max(v0 * wc1, v1 * wc1));
    return along + across + down >= limit;
  }
};

// The four cells that split a cell, with their centres along the face's axes in two pairs of lanes:
// quarters 0 and 1, then 2 and 3. The four share their face, so one point's coordinates along the
// face's axes serve all four.
struct Quarters {
  std::array<CellTerms, 4> terms;
  std::size_t a, b, c;
  std::array<Pair, 2> ea, eb, ec;
};

// The points a split reads, in input order: those of a list, or all those of a list of blocks.
struct ListPoints {
  const List& list;
  std::uint32_t First() const { return list.index[0]; }
  std::size_t size() const { return list.size(); }
  template <class Visit>
  void ForEach(Visit&& visit) const {
    for (std::size_t i = 0; i < list.size(); ++i) visit(list.index[i]);
  }
};
struct BlockPoints {
  const List& blocks;
  std::size_t n;
  std::uint32_t First() const { return static_cast<std::uint32_t>(blocks.index[0] * kBlock); }
  std::size_t size() const { return blocks.size() * kBlock; }  // at most
  template <class Visit>
  void ForEach(Visit&& visit) const {
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      const std::size_t begin = blocks.index[i] * kBlock;
      const std::size_t end = std::min(begin + kBlock, n);
      for (std::size_t k = begin; k < end; ++k) visit(static_cast<std::uint32_t>(k));
    }
  }
};

}  // namespace

class ExtremeFinder::Engine {
 public:
  // The input's coordinates of point k at input[a][k * stride].
  Engine(const std::array<const double*, 3>& input, std::size_t n, std::size_t stride,
         double largest, std::size_t levels);
  std::pair<double, double> Along(const Vector& d);
  bool UsesBlocks() const { return !boxes_.empty(); }
  std::size_t Considered(const Vector& d);

 private:
  // Making the lists, in the constructor.
  double MakeBoxes();
  void KeepBlocksIfSmall(double size);
  bool SortByDirection();

  // Answering a direction: the finest cells of d and −d, their lists made on first use.
  Cell CellOf(const Vector& d) const;
  Stretch Finest(const Cell& cell);
  void SplitAxis(std::size_t axis);
  static CellTerms TermsOf(const Cell& cell);
  Reach ReachOf(const std::array<CellTerms, 2>& t, const std::array<std::uint32_t, 2>& q) const;
  static void Append(std::uint32_t k, PairMask passed, std::uint32_t* out0, std::uint32_t* out1,
                     std::size_t& count0, std::size_t& count1);
  void DescendBlocks(const Cell& cell, const List& blocks);
  void KeepQuarterBlocks(const Cell& cell, const List& from, std::array<List, 4>& to) const;
  static Quarters QuartersOf(const Cell& cell);
  static Cell Quarter(const Cell& cell, std::size_t c);
  std::array<std::uint32_t, 4> RoughTops(const Quarters& quarters, const List& blocks) const;
  template <class Points>
  inline void Descend(const Cell& cell, const Points& list);
  template <class Points>
  inline void KeepQuarters(const Cell& cell, const Points& from, std::array<List, 4>& to) const;
  std::array<std::uint32_t, 4> Tops(const Quarters& quarters, const ListPoints& from) const;
  template <bool Greatest>
  inline double Scan(const Vector& d, Stretch stretch) const;

  // Accessors, and the arithmetic of a cell's centre.
  // Coordinate a of point k is Axis(a)[k * stride_].
  const double* Axis(std::size_t a) const { return axis_[a]; }
  // The least and the greatest coordinate along an axis of each block.
  const double* Low(std::size_t axis) const { return boxes_.data() + 2 * axis * blocks_; }
  const double* High(std::size_t axis) const { return boxes_.data() + (2 * axis + 1) * blocks_; }
  static double Dot(const Vector& p, const Vector& q) {
    return p[0] * q[0] + p[1] * q[1] + p[2] * q[2];
  }

  // The points the lists index: the input's, or their copy sorted by direction (with three arrays
  // instead of the copy's x, y and z side by side, the lists of the 1e7-point sphere took 3.15 to
  // 3.6 s in process instead of 3.0 s). Coordinate a of input point k is
  // input_[a][k * inputStride_]: 1 for columns, 3 for rows.
  std::size_t n_;
  std::array<const double*, 3> axis_;
  std::size_t stride_;
  std::array<const double*, 3> input_;
  std::size_t inputStride_;
  std::optional<DirectionSorted> sorted_;  // the copy; none when unsorted
  std::size_t levels_ = kLeastLevels;      // level levels_ − 1 is the finest
  std::size_t finestSide_ = 0;             // the finest level's cells along a side of a face
  double slack_ = 0;
  List finest_;  // the finest cells' points, cell after cell
  PageVector<Stretch> stretch_;
  std::size_t budget_ = 0;  // the most points that finest_ may hold
  std::array<bool, 3> axisBuilt_{};
  std::size_t blocks_ = 0;
  ScratchVector<double> boxes_;     // empty when blocks are not used
  std::array<List, 2> faceBlocks_;  // the two faces of the axis being split, by blocks
  std::array<std::array<List, 4>, kBlockLevels> blockScratch_;  // the quarters by blocks, by level
  std::array<List, 2> faceLists_;                         // the two faces of the axis being split
  std::array<std::array<List, 4>, kMostLevels> scratch_;  // the quarters being split, by level
};

std::optional<ExtremeFinder> ExtremeFinder::Make(const PointColumns& points, std::size_t levels) {
  return MakeIn(points, levels, false);
}
std::optional<ExtremeFinder> ExtremeFinder::Make(const PointRows<3>& points, std::size_t levels) {
  return MakeIn(points, levels, false);
}

std::optional<ExtremeFinder> ExtremeFinder::MakeConeTree(const PointColumns& points) {
  return MakeIn(points, kLeastLevels, true);
}
std::optional<ExtremeFinder> ExtremeFinder::MakeConeTree(const PointRows<3>& points) {
  return MakeIn(points, kLeastLevels, true);
}

// A level more costs a split of every list, in proportion to the points (about 0.6 s at 1e7 points
// on a sphere), and quarters the finest lists that every direction scans. On spheres of 1e5 and 1e6
// points (meshaxes_lis, processor time) the least time came with 7 levels at a step of 1 degree,
// 8 at 0.5 and 9 at 0.25 (1e6 points: 0.42, 0.45 and 0.58 s, against 0.42, 0.57 and 1.17 s with 7
// levels at every step): about 16 directions for each finest cell of a face. Where the points
// are far more than the caches hold, each point that a direction scans costs a trip to memory,
// and a level more pays (in process, making the lists and sweeping 64,800 directions at 10M
// points: 1.18 s instead of 1.33 s on the torus, 3.99 s instead of 4.32 s on the sphere; at 1M
// points it cost 0.03 s more on the sphere).
std::size_t ExtremeFinder::LevelsFor(double directions, std::size_t points) {
  std::size_t levels = kLeastLevels;
  while (levels < kMostLevels && 16 * double(std::uint64_t{1} << (2 * (levels - 1))) < directions)
    ++levels;
  constexpr std::size_t kBeyondCaches = std::size_t{1} << 21;
  return points >= kBeyondCaches ? std::min(levels + 1, kMostLevels) : levels;
}

// The engine takes the layout's stride as a number, as it takes that of its sorted copy (3): it
// reads the input in whole passes only while it makes the lists, and in Scan where the lists give
// out. meshaxes_lis and meshaxes_sil on the bench's 200k-point torus and sphere count the same
// instructions as with the columns' stride fixed at 1 (callgrind, within 0.2 %).
template <std::size_t Stride>
std::optional<ExtremeFinder> ExtremeFinder::MakeIn(const PointView<Stride>& points,
                                                   std::size_t levels, bool coneTree) {
  levels = std::clamp(levels, kLeastLevels, kMostLevels);
  const std::size_t n = points.size();
  if (n == 0 || n > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  const std::optional<double> largest = LargestMagnitude({points.x, points.y, points.z});
  if (!largest) return std::nullopt;
  // The lists reserve about 200 to 250 bytes a point, most of it never touched; without them the
  // one-pass loop still works.
  try {
    if (coneTree || ConeTree::Suits(points))
      return ExtremeFinder(std::make_unique<ConeTree>(points, *largest));
    return ExtremeFinder(
        std::make_unique<Engine>(std::array{points.x.data(), points.y.data(), points.z.data()}, n,
                                 Stride, *largest, levels));
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

std::pair<double, double> ExtremeFinder::Along(const Vector& d) {
  return tree_ ? tree_->Along(d) : engine_->Along(d);
}
bool ExtremeFinder::UsesBlocks() const { return engine_ && engine_->UsesBlocks(); }
std::size_t ExtremeFinder::Considered(const Vector& d) {
  if (!tree_) return engine_->Considered(d);
  std::size_t considered = 0;
  tree_->Along(d, &considered);
  return considered;
}
ExtremeFinder::ExtremeFinder(std::unique_ptr<Engine> engine) : engine_(std::move(engine)) {}
ExtremeFinder::ExtremeFinder(std::unique_ptr<ConeTree> tree) : tree_(std::move(tree)) {}
ExtremeFinder::ExtremeFinder(ExtremeFinder&&) noexcept = default;
ExtremeFinder& ExtremeFinder::operator=(ExtremeFinder&&) noexcept = default;
ExtremeFinder::~ExtremeFinder() = default;

// The engine's steps below are defined inline, each used only here: GCC then takes them into their
// callers as it did when they were written inside the class, and the cell tests and splits keep
// their terms in registers across steps (meshaxes_lis on the bench's 200k-point torus: 45 ms,
// against 51 ms with out-of-line steps).
ExtremeFinder::Engine::Engine(const std::array<const double*, 3>& input, std::size_t n,
                              std::size_t stride, double largest, std::size_t levels)
    : n_(n), axis_(input), stride_(stride), input_(input), inputStride_(stride) {
  const double size = MakeBoxes();
  // Rounding in the cell tests (differences of coordinates, at most the size of the set, times
  // square bounds near 1, summed) stays far below 1e-9 of the size of the set; the rounding of two
  // projections stays below 32 units of the largest coordinate (3 units of
  // Σ|coordinate·component| each, for a direction of length near 1).
  slack_ = 1e-9 * size + 32 * kUnit * largest + kFinderAbsoluteSlack;
  // Each level's list is part of the one above; the finest lists share a budget: on a smooth set
  // each point lies in the lists of about 7 finest cells.
  for (List& face : faceLists_) face.Make(n);
  KeepBlocksIfSmall(size);
  if (!UsesBlocks() && SortByDirection()) {
    MakeBoxes();
    KeepBlocksIfSmall(size);
  }
  for (auto& quarters : scratch_)
    for (List& quarter : quarters) quarter.Make(n);
  // Stretches index finest_ with 32 bits.
  budget_ = std::min<std::size_t>(12 * n + 65536, std::numeric_limits<std::uint32_t>::max());
  finest_.Make(budget_);
  levels_ = levels;
  finestSide_ = std::size_t{1} << (levels - 1);
  stretch_.resize(6 * finestSide_ * finestSide_);
}

// Blocks of kBlock points consecutive in input order (the last may hold fewer) and their boxes,
// computed before anything else as they give the extent of the whole set too: answers the size of
// the set, its greatest extent along an axis.
inline double ExtremeFinder::Engine::MakeBoxes() {
  const std::size_t n = n_;
  blocks_ = (n + kBlock - 1) / kBlock;
  boxes_.resize(6 * blocks_);
  double size = 0;
  for (std::size_t a = 0; a < 3; ++a) {
    const double* p = Axis(a);
    const std::size_t s = stride_;
    double* low = boxes_.data() + 2 * a * blocks_;
    double* high = low + blocks_;
    for (std::size_t r = 0; r < blocks_; ++r) {
      const std::size_t begin = r * kBlock, end = std::min(begin + kBlock, n);
      double lo = p[begin * s], hi = lo;
      for (std::size_t k = begin + 1; k < end; ++k)
        lo = std::min(lo, p[k * s]), hi = std::max(hi, p[k * s]);
      low[r] = lo, high[r] = hi;
    }
    size = std::max(
        size, *std::max_element(high, high + blocks_) - *std::min_element(low, low + blocks_));
  }
  return size;
}

// Where the input order follows the shape, as the vertices of a mesh do, the boxes are small and
// the coarse cells are split by blocks, a box tested for kBlock points. Where the boxes are large
// on average (points in random order), blocks would keep almost everything: they are dropped.
inline void ExtremeFinder::Engine::KeepBlocksIfSmall(double size) {
  double extents = 0;
  for (std::size_t r = 0; r < blocks_; ++r) {
    double widest = 0;
    for (std::size_t a = 0; a < 3; ++a) widest = std::max(widest, High(a)[r] - Low(a)[r]);
    extents += widest;
  }
  if (!(extents <= double(blocks_) * size / 8)) {
    boxes_ = {};
    return;
  }
  for (List& face : faceBlocks_) face.Make(blocks_);
  for (auto& quarters : blockScratch_)
    for (List& quarter : quarters) quarter.Make(blocks_);
}

// Points in random order scatter every cell's list over the whole set, and each split then reads
// a cache line of each coordinate array for every point of its list: on the sphere of 1e7 points
// the splits read gigabytes. Sorted by their direction from the centre of the set, by face and
// then by cell along a Z-order curve (Morton order), the points that a cell keeps lie close
// together in memory at every level. A counting sort, stable, so that points of one cell keep
// input order. The extremes do not depend on the order of the points but for the sign of a zero,
// which Scan settles by input order. Measured in process, making the lists of all three axes at 10
// levels: 6.1 s instead of 19.6 s on the sphere of 1e7 points, 0.57 s instead of 1.07 s on that of
// 1e6; the sort itself costs about 0.5 s at 1e7 points (Gaussian cloud: 1.2 s instead of 0.65 s).
//
// Cells of 16 × 16 per face sort fastest for the splits that follow. Where the points lie in a
// shell around the centre (nine in ten at least 3/4 of the way out to the bounding box's largest
// half side), as on a sphere, they are sorted into cells of 64 × 64 instead, and then 16
// consecutive points span about a 64th of a face across and little in depth: small enough for
// the coarse cells to be split by blocks (answers whether they are). Every point then passes the
// tests of about 5 cells at each level (all are on the hull), and a block test stands for 16 point
// tests at the first 4 levels. meshaxes_lis on the bench's sphere of 1e7 points, user time,
// alternating runs: 2.8 to 3.1 s instead of 3.5 to 4.1 s, with the same lists at the finest
// level; peak memory 761 MiB instead of 841 MiB. Cells of 64 × 64 and the blocks' boxes cost
// about 0.2 s at 1e7 points where blocks do not come of them (the Gaussian cloud), hence the test
// for a shell; with blocks kept to 5 levels instead of 4 the sphere took 3.5 s, and with cells of
// 16 × 16 the blocks were too wide to gain.
inline bool ExtremeFinder::Engine::SortByDirection() {
  const std::size_t n = n_;
  // Keys of the fine cells (direction_index.hpp); key >> 4 is the coarse cell holding a fine one.
  constexpr std::size_t kSide = 64, kCells = 6 * kSide * kSide, kCoarsen = 4;
  Vector center{};
  double halfSide = 0;
  for (std::size_t a = 0; a < 3; ++a) {
    double low = input_[a][0], high = low;  // the first least and last greatest, as minmax_element
    for (std::size_t k = 1; k < n; ++k) {
      const double v = input_[a][k * inputStride_];
      if (v < low) low = v;
      if (!(v < high)) high = v;
    }
    center[a] = low + (high - low) / 2;
    halfSide = std::max(halfSide, (high - low) / 2);
  }
  const double shell = 0.75 * halfSide;
  const double shellSquared = shell * shell;
  std::size_t outer = 0;
  ScratchVector<std::uint16_t> cell(n);
  PageVector<std::uint32_t> start(kCells + 1, 0);  // counts of the coarse cells first
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t at = k * inputStride_;
    const Vector v{input_[0][at] - center[0], input_[1][at] - center[1], input_[2][at] - center[2]};
    if (Dot(v, v) >= shellSquared) ++outer;
    const std::uint32_t key = KeyOf(CellOfDirection(v, kSide), kSide);
    cell[k] = static_cast<std::uint16_t>(key);
    ++start[(key >> kCoarsen) + 1];
  }
  const bool onShell = outer >= n - n / 10;
  const std::size_t shift = onShell ? 0 : kCoarsen;
  if (onShell) {
    std::fill(start.begin(), start.end(), 0);
    for (std::size_t k = 0; k < n; ++k) ++start[std::size_t{cell[k]} + 1];
  }
  CountsToStarts(start.data(), kCells);
  DirectionSorted& sorted = sorted_.emplace(n);
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t in = k * inputStride_;
    sorted.Put(start[std::size_t{cell[k]} >> shift]++, input_[0][in], input_[1][in], input_[2][in],
               static_cast<std::uint32_t>(k));
  }
  const double* const xyz = sorted.xyz();
  axis_ = {xyz, xyz + 1, xyz + 2};
  stride_ = 3;
  return onShell;
}

inline std::pair<double, double> ExtremeFinder::Engine::Along(const Vector& d) {
  if (d[0] == 0 && d[1] == 0 && d[2] == 0) {  // in no cell; the searches never ask for it
    const Stretch all{};
    return {Scan<false>(d, all), Scan<true>(d, all)};
  }
  const Stretch low = Finest(CellOf({-d[0], -d[1], -d[2]}));
  const Stretch high = Finest(CellOf(d));
  return {Scan<false>(d, low), Scan<true>(d, high)};
}

std::size_t ExtremeFinder::Engine::Considered(const Vector& d) {
  const Stretch low = Finest(CellOf({-d[0], -d[1], -d[2]}));
  const Stretch high = Finest(CellOf(d));
  return (low.all() ? n_ : low.end - low.begin) + (high.all() ? n_ : high.end - high.begin);
}

inline Cell ExtremeFinder::Engine::CellOf(const Vector& d) const {
  const DirectionCell cell = CellOfDirection(d, finestSide_);
  return {levels_ - 1, cell.face, cell.i, cell.j};
}

inline Stretch ExtremeFinder::Engine::Finest(const Cell& cell) {
  if (const std::size_t axis = cell.face / 2; !axisBuilt_[axis]) {
    SplitAxis(axis);
    axisBuilt_[axis] = true;
  }
  return stretch_[(cell.face * finestSide_ + cell.i) * finestSide_ + cell.j];
}

// Makes the lists below the two faces of an axis, which are filtered together in one pass over all
// points or blocks. Along a face's centre, the axis itself, Q is the first point of greatest
// (least) coordinate.
inline void ExtremeFinder::Engine::SplitAxis(std::size_t axis) {
  const Cell faces[2] = {{0, 2 * axis, 0, 0}, {0, 2 * axis + 1, 0, 0}};
  const std::array<CellTerms, 2> terms{TermsOf(faces[0]), TermsOf(faces[1])};
  const double* pa = Axis(axis);
  const std::size_t s = stride_;
  std::array<std::uint32_t, 2> q{0, 0};
  for (std::uint32_t k = 1; k < n_; ++k) {
    if (pa[k * s] > pa[q[0] * s]) q[0] = k;
    if (pa[k * s] < pa[q[1] * s]) q[1] = k;
  }
  const Reach reach = ReachOf(terms, q);
  const std::size_t b = terms[0].b, c = terms[0].c;
  if (UsesBlocks()) {
    std::array<List, 2>& kept = faceBlocks_;
    for (std::uint32_t r = 0; r < blocks_; ++r)
      Append(r,
             reach.BoxPasses(Low(axis)[r], High(axis)[r], Low(b)[r], High(b)[r], Low(c)[r],
                             High(c)[r]),
             kept[0].index.data(), kept[1].index.data(), kept[0].count, kept[1].count);
    for (std::size_t f = 0; f < 2; ++f) DescendBlocks(faces[f], kept[f]);
    kept[0].count = kept[1].count = 0;
    return;
  }
  const double* pb = Axis(b);
  const double* pc = Axis(c);
  std::array<List, 2>& kept = faceLists_;
  for (std::uint32_t k = 0; k < n_; ++k)
    Append(k, reach.Passes(pa[k * s], pb[k * s], pc[k * s]), kept[0].index.data(),
           kept[1].index.data(), kept[0].count, kept[1].count);
  for (std::size_t f = 0; f < 2; ++f) Descend(faces[f], ListPoints{kept[f]});
  kept[0].count = kept[1].count = 0;
}

inline CellTerms ExtremeFinder::Engine::TermsOf(const Cell& cell) {
  const double side = double(std::size_t{1} << cell.level);
  const std::size_t a = cell.face / 2;
  const auto [b, c] = Others(a);
  const double sign = cell.face % 2 ? -1.0 : 1.0;
  const double i = double(cell.i), j = double(cell.j);
  const Vector center = CellCentre(cell.face, i, j, side);
  constexpr double widen = 1e-9;
  return {center,
          a,
          b,
          c,
          sign,
          -1 + 2 * i / side - widen,
          -1 + 2 * (i + 1) / side + widen,
          -1 + 2 * j / side - widen,
          -1 + 2 * (j + 1) / side + widen};
}

// The test of two cells of one face, with their Qs given by index.
inline Reach ExtremeFinder::Engine::ReachOf(const std::array<CellTerms, 2>& t,
                                            const std::array<std::uint32_t, 2>& q) const {
  const double* pa = Axis(t[0].a);
  const double* pb = Axis(t[0].b);
  const double* pc = Axis(t[0].c);
  const double limit = -2 * slack_;
  Reach r;
  const std::size_t s = stride_;
  r.qa = Pair{pa[q[0] * s], pa[q[1] * s]}, r.qb = Pair{pb[q[0] * s], pb[q[1] * s]};
  r.qc = Pair{pc[q[0] * s], pc[q[1] * s]}, r.sign = Pair{t[0].sign, t[1].sign};
  r.u0 = Pair{t[0].u0, t[1].u0}, r.u1 = Pair{t[0].u1, t[1].u1};
  r.v0 = Pair{t[0].v0, t[1].v0}, r.v1 = Pair{t[0].v1, t[1].v1};
  r.limit = Pair{limit, limit};
  return r;
}

// Appends k to both lists and counts it where its lane passed: no branch to mispredict.
inline void ExtremeFinder::Engine::Append(std::uint32_t k, PairMask passed, std::uint32_t* out0,
                                          std::uint32_t* out1, std::size_t& count0,
                                          std::size_t& count1) {
  out0[count0] = k;
  out1[count1] = k;
  count0 += static_cast<std::size_t>(passed[0] & 1);
  count1 += static_cast<std::size_t>(passed[1] & 1);
}

// Splits `cell` by blocks down to level kBlockLevels, then by points.
inline void ExtremeFinder::Engine::DescendBlocks(const Cell& cell, const List& blocks) {
  if (cell.level + 1 >= kBlockLevels) {
    Descend(cell, BlockPoints{blocks, n_});
    return;
  }
  std::array<List, 4>& quarters = blockScratch_[cell.level + 1];
  KeepQuarterBlocks(cell, blocks, quarters);
  for (std::size_t q = 0; q < 4; ++q) DescendBlocks(Quarter(cell, q), quarters[q]);
}

// The blocks of `from` with a point that can pass the test of each of the four cells that split
// `cell`: the same split as KeepQuarters, a box for a point.
inline void ExtremeFinder::Engine::KeepQuarterBlocks(const Cell& cell, const List& from,
                                                     std::array<List, 4>& to) const {
  const Quarters quarters = QuartersOf(cell);
  const std::array<std::uint32_t, 4> q = RoughTops(quarters, from);
  const std::array<CellTerms, 4>& terms = quarters.terms;
  const std::array<Reach, 2> reach{ReachOf({terms[0], terms[1]}, {q[0], q[1]}),
                                   ReachOf({terms[2], terms[3]}, {q[2], q[3]})};
  const double *a0 = Low(quarters.a), *a1 = High(quarters.a), *b0 = Low(quarters.b),
               *b1 = High(quarters.b), *c0 = Low(quarters.c), *c1 = High(quarters.c);
  std::array<std::uint32_t*, 4> out;
  std::array<std::size_t, 4> count{};
  for (std::size_t k = 0; k < 4; ++k) out[k] = to[k].index.data();
  for (std::size_t i = 0; i < from.size(); ++i) {
    const std::uint32_t r = from.index[i];
    const double la = a0[r], ha = a1[r], lb = b0[r], hb = b1[r], lc = c0[r], hc = c1[r];
    Append(r, reach[0].BoxPasses(la, ha, lb, hb, lc, hc), out[0], out[1], count[0], count[1]);
    Append(r, reach[1].BoxPasses(la, ha, lb, hb, lc, hc), out[2], out[3], count[2], count[3]);
  }
  for (std::size_t k = 0; k < 4; ++k) to[k].count = count[k];
}

inline Quarters ExtremeFinder::Engine::QuartersOf(const Cell& cell) {
  Quarters q;
  for (std::size_t k = 0; k < 4; ++k) q.terms[k] = TermsOf(Quarter(cell, k));
  q.a = q.terms[0].a, q.b = q.terms[0].b, q.c = q.terms[0].c;
  for (std::size_t h = 0; h < 2; ++h) {
    const Vector& e0 = q.terms[2 * h].center;
    const Vector& e1 = q.terms[2 * h + 1].center;
    q.ea[h] = Pair{e0[q.a], e1[q.a]};
    q.eb[h] = Pair{e0[q.b], e1[q.b]};
    q.ec[h] = Pair{e0[q.c], e1[q.c]};
  }
  return q;
}

inline Cell ExtremeFinder::Engine::Quarter(const Cell& cell, std::size_t c) {
  return {cell.level + 1, cell.face, 2 * cell.i + c / 2, 2 * cell.j + c % 2};
}

// Each quarter's Q for a split of blocks, or of the points of blocks, where a rough Q costs less
// than a look at every point (any point serves; the next split, by points, picks the farthest
// again): the farthest along the centre in the block whose box's centre lies farthest (the
// farthest corner would favour large boxes over those near the farthest point).
inline std::array<std::uint32_t, 4> ExtremeFinder::Engine::RoughTops(const Quarters& quarters,
                                                                     const List& blocks) const {
  const double *a0 = Low(quarters.a), *a1 = High(quarters.a), *b0 = Low(quarters.b),
               *b1 = High(quarters.b), *c0 = Low(quarters.c), *c1 = High(quarters.c);
  const std::array<Pair, 2>& ea = quarters.ea;
  const std::array<Pair, 2>& eb = quarters.eb;
  const std::array<Pair, 2>& ec = quarters.ec;
  std::array<Pair, 2> farthest, block;
  for (std::size_t h = 0; h < 2; ++h) {
    farthest[h] =
        Pair{-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    block[h] = Pair{0, 0};
  }
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const std::uint32_t r = blocks.index[i];
    const Pair here{double(r), double(r)};
    for (std::size_t h = 0; h < 2; ++h) {
      // Twice the projection of the box's centre.
      const Pair along =
          (a0[r] + a1[r]) * ea[h] + (b0[r] + b1[r]) * eb[h] + (c0[r] + c1[r]) * ec[h];
      const PairMask farther = along > farthest[h];
      farthest[h] = farther ? along : farthest[h];
      block[h] = farther ? here : block[h];
    }
  }
  const double* pa = Axis(quarters.a);
  const double* pb = Axis(quarters.b);
  const double* pc = Axis(quarters.c);
  std::array<std::uint32_t, 4> tops;
  for (std::size_t q = 0; q < 4; ++q) {
    const double e0 = ea[q / 2][q % 2], e1 = eb[q / 2][q % 2], e2 = ec[q / 2][q % 2];
    const auto begin = static_cast<std::size_t>(block[q / 2][q % 2]) * kBlock;
    const std::size_t end = std::min(begin + kBlock, n_);
    std::size_t top = begin;
    const std::size_t s = stride_;
    double best = pa[top * s] * e0 + pb[top * s] * e1 + pc[top * s] * e2;
    for (std::size_t k = begin + 1; k < end; ++k)
      if (const double along = pa[k * s] * e0 + pb[k * s] * e1 + pc[k * s] * e2; along > best)
        best = along, top = k;
    tops[q] = static_cast<std::uint32_t>(top);
  }
  return tops;
}

// Fills the finest lists below `cell` from its list. Where a short list stops shrinking (flat
// stretches of the set: a face of a box is greatest along all directions near its normal), or a
// list is tiny, it is not split further: the finest cells below share it (kShortList). Where the
// memory set aside for the lists runs out, the finest cells scan all points, which costs no more
// than the one-pass loop.
template <class Points>
inline void ExtremeFinder::Engine::Descend(const Cell& cell, const Points& list) {
  std::array<List, 4>& quarters = scratch_[cell.level + 1];
  KeepQuarters(cell, list, quarters);
  for (std::size_t c = 0; c < 4; ++c) {
    const Cell below = Quarter(cell, c);
    const List& kept = quarters[c];
    const bool flat =
        below.level >= 2 && (kept.size() <= kTinyList ||
                             (kept.size() < kShortList && kept.size() * 10 > list.size() * 9));
    if (below.level < levels_ - 1 && !flat) {
      Descend(below, ListPoints{kept});
      continue;
    }
    Stretch stretch{};
    if (finest_.size() + kept.size() <= budget_) {
      stretch = {static_cast<std::uint32_t>(finest_.size()),
                 static_cast<std::uint32_t>(finest_.size() + kept.size())};
      std::copy(kept.index.data(), kept.index.data() + kept.size(),
                finest_.index.data() + finest_.size());
      finest_.count += kept.size();
    }
    const std::size_t shift = levels_ - 1 - below.level;
    for (std::size_t i = below.i << shift; i < (below.i + 1) << shift; ++i)
      for (std::size_t j = below.j << shift; j < (below.j + 1) << shift; ++j)
        stretch_[(below.face * finestSide_ + i) * finestSide_ + j] = stretch;
  }
}

// The points of `from` that can be greatest along some direction of each of the four cells that
// split `cell`, in the same order: one pass over `from` for all four.
template <class Points>
inline void ExtremeFinder::Engine::KeepQuarters(const Cell& cell, const Points& from,
                                                std::array<List, 4>& to) const {
  const Quarters quarters = QuartersOf(cell);
  std::array<std::uint32_t, 4> q;
  if constexpr (std::is_same_v<Points, BlockPoints>)
    q = RoughTops(quarters, from.blocks);
  else
    q = Tops(quarters, from);
  const std::array<CellTerms, 4>& terms = quarters.terms;
  const std::array<Reach, 2> reach{ReachOf({terms[0], terms[1]}, {q[0], q[1]}),
                                   ReachOf({terms[2], terms[3]}, {q[2], q[3]})};
  const double* pa = Axis(quarters.a);
  const double* pb = Axis(quarters.b);
  const double* pc = Axis(quarters.c);
  const std::size_t s = stride_;
  std::array<std::uint32_t*, 4> out;
  std::array<std::size_t, 4> count{};
  for (std::size_t k = 0; k < 4; ++k) out[k] = to[k].index.data();
  from.ForEach([&](std::uint32_t k) {
    const double a = pa[k * s], b = pb[k * s], c = pc[k * s];
    Append(k, reach[0].Passes(a, b, c), out[0], out[1], count[0], count[1]);
    Append(k, reach[1].Passes(a, b, c), out[2], out[3], count[2], count[3]);
  });
  for (std::size_t k = 0; k < 4; ++k) to[k].count = count[k];
}

// Each quarter's Q: the first point farthest along its centre among those of `from` that are looked
// at (kSampled).
inline std::array<std::uint32_t, 4> ExtremeFinder::Engine::Tops(const Quarters& quarters,
                                                                const ListPoints& from) const {
  const double* pa = Axis(quarters.a);
  const double* pb = Axis(quarters.b);
  const double* pc = Axis(quarters.c);
  const std::array<Pair, 2>& ea = quarters.ea;
  const std::array<Pair, 2>& eb = quarters.eb;
  const std::array<Pair, 2>& ec = quarters.ec;
  const std::size_t s = stride_;
  const std::uint32_t first = from.First();
  std::array<Pair, 2> best, top;
  for (std::size_t h = 0; h < 2; ++h) {
    best[h] = pa[first * s] * ea[h] + pb[first * s] * eb[h] + pc[first * s] * ec[h];
    top[h] = Pair{double(first), double(first)};  // indices are exact in doubles
  }
  const std::size_t stride = from.size() / kSampled + 1;
  for (std::size_t i = 0; i < from.size(); i += stride) {
    const std::uint32_t k = from.list.index[i];
    const double a = pa[k * s], b = pb[k * s], c = pc[k * s];
    const Pair here{double(k), double(k)};
    for (std::size_t h = 0; h < 2; ++h) {
      const Pair along = a * ea[h] + b * eb[h] + c * ec[h];
      const PairMask higher = along > best[h];
      best[h] = higher ? along : best[h];
      top[h] = higher ? here : top[h];
    }
  }
  std::array<std::uint32_t, 4> tops;
  for (std::size_t q = 0; q < 4; ++q) tops[q] = static_cast<std::uint32_t>(top[q / 2][q % 2]);
  return tops;
}

// The one-pass loop over a list, which holds every point that can hold the extreme (Q at least), in
// the order of the points the lists index. Equal projections are the same bits but for the sign
// of a zero, so when that order is not the input's, a zero takes its sign from the first point in
// input order that projects to zero, as in the one-pass loop, where it is the first to reach the
// extreme and no later zero replaces it.
template <bool Greatest>
inline double ExtremeFinder::Engine::Scan(const Vector& d, Stretch stretch) const {
  const double dx = d[0], dy = d[1], dz = d[2];
  if (stretch.all()) {
    const double *px = input_[0], *py = input_[1], *pz = input_[2];
    const std::size_t s = inputStride_;
    double best = px[0] * dx + py[0] * dy + pz[0] * dz;
    for (std::size_t k = 1; k < n_; ++k) {
      const double p = px[k * s] * dx + py[k * s] * dy + pz[k * s] * dz;
      if (Greatest ? p > best : p < best) best = p;
    }
    return best;
  }
  const double *px = Axis(0), *py = Axis(1), *pz = Axis(2);
  const std::size_t s = stride_;
  const std::uint32_t* index = finest_.index.data();
  std::uint32_t k = index[stretch.begin];
  double best = px[k * s] * dx + py[k * s] * dy + pz[k * s] * dz;
  for (std::size_t i = stretch.begin + 1; i < stretch.end; ++i) {
    k = index[i];
    const double p = px[k * s] * dx + py[k * s] * dy + pz[k * s] * dz;
    if (Greatest ? p > best : p < best) best = p;
  }
  if (best != 0 || !sorted_) return best;
  const std::uint32_t* const input = sorted_->input();
  FirstZero zero;
  for (std::size_t i = stretch.begin; i < stretch.end; ++i) {
    k = index[i];
    zero.Offer(px[k * s] * dx + py[k * s] * dy + pz[k * s] * dz, input[k]);
  }
  return zero.Settle(best);
}

}  // namespace projection

}  // namespace shapemeasure
