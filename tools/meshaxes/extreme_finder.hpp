// extreme_finder — the least and greatest projection of a 3D point set along the directions that
// the box search asks for, with exactly the values of the one-pass loop (ProjectPoints) but
// touching only the few points that can hold them.
//
// The one-pass loop computes p = x·dx + y·dy + z·dz for every point, left to right in plain double
// arithmetic, and keeps the least and the greatest with strict comparisons, so among equal values
// the first point in input order holds the extreme. Equal doubles are the same bits except for −0
// and +0, so which point holds it shows only in the sign of a zero. ExtremeFinder runs that same
// loop, same formula, same comparisons, over a sub-list of the points in input order that contains
// every point whose computed projection can equal or beat the greatest (or least) along the
// direction. The points left out are strictly below (above), so the result is the same, bit for
// bit.
//
// The sub-lists. Directions are sorted into the cells of a cube around the origin: the face is the
// axis and sign of the direction's largest component, the cell the square that the other two
// components, divided by that one, fall in. Level l has 2^l × 2^l cells on each face, each the
// union of four cells of level l + 1; level kLevels − 1 is the finest. A direction d of a cell is
// |d_a|·(σ, u, v) in the face's axes, (u, v) in the cell's square. Take Q, the point (any point
// would do; the farthest along the square's centre makes the lists short) of greatest projection
// along that centre. Another point P can beat Q along some d of the cell only if (P − Q)·(σ, u, v)
// is at least 0 somewhere on the square, and that is linear in (u, v), so its greatest is at a
// corner (Reaches). A point that fails, with a slack above the rounding error of two projections
// and of the test itself, has its computed projection strictly below Q's, and so below the
// greatest, for every direction of the cell. Each cell keeps the points that pass, found among
// those its parent cell kept (a point that cannot be greatest anywhere in the larger cell cannot in
// the smaller one). The least along d is the greatest along
// −d, so the cell of −d gives the points for the least.
//
// The lists below a face are made all at once, the first time a direction falls on it, and only
// the finest are kept. On a smooth convex set of n points a finest list holds about n/4000 points
// and each point is in about 7 of them; on flat stretches of a set a list can be long.
//
// Preconditions, checked by Make: every coordinate is finite and of magnitude at most
// kLargestCoordinate, so that no projection or test overflows; the count fits 32-bit indices.
// Otherwise Make answers nothing and the caller keeps the one-pass loop.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace projection {

// The rounding unit of double: every operation's relative error is at most kUnit.
inline constexpr double kUnit = 0x1p-53;
// Squares of coordinate differences stay finite within this magnitude.
inline constexpr double kLargestCoordinate = 1e150;
// An absolute part of the slack, so that no test compares quantities small enough to underflow
// (its square is far above the smallest normal double). Sets this small are simply not pruned.
inline constexpr double kAbsoluteSlack = 1e-140;

class ExtremeFinder {
 public:
  using Vector = std::array<double, 3>;
  static std::optional<ExtremeFinder> Make(const std::array<std::span<const double>, 3>& coords) {
    const std::size_t n = coords[0].size();
    if (n == 0 || n > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    double largest = 0;
    for (const auto& axis : coords)
      for (double v : axis) {
        if (!(std::fabs(v) <= kLargestCoordinate)) return std::nullopt;  // NaN fails too
        largest = std::max(largest, std::fabs(v));
      }
    // The lists reserve about 160 bytes a point, most of it never touched; without them the
    // one-pass loop still works.
    try {
      return ExtremeFinder(coords, largest);
    } catch (const std::bad_alloc&) {
      return std::nullopt;
    }
  }

  // The least and greatest projection along d (of length close to 1), as the one-pass loop
  // computes them.
  std::pair<double, double> Along(const Vector& d) {
    if (d[0] == 0 && d[1] == 0 && d[2] == 0) {  // in no cell; the searches never ask for it
      const Stretch all{};
      return {Scan<false>(d, all), Scan<true>(d, all)};
    }
    const Stretch low = Finest(CellOf({-d[0], -d[1], -d[2]}));
    const Stretch high = Finest(CellOf(d));
    return {Scan<false>(d, low), Scan<true>(d, high)};
  }

  // How many points Along(d) looks at, for d not zero.
  std::size_t Considered(const Vector& d) {
    const Stretch low = Finest(CellOf({-d[0], -d[1], -d[2]}));
    const Stretch high = Finest(CellOf(d));
    return (low.all() ? x_.size() : low.end - low.begin) +
           (high.all() ? x_.size() : high.end - high.begin);
  }

 private:
  static constexpr std::size_t kLevels = 7;  // the finest has 64 × 64 cells per face
  static constexpr std::size_t kFinestSide = std::size_t{1} << (kLevels - 1);

  struct Cell {
    std::size_t level, face, i, j;
  };
  // Points by input index, ascending, with room for `room` of them. Indices rather than copies of
  // coordinates: the memory a run touches costs more than the gathers.
  struct List {
    std::unique_ptr<std::uint32_t[]> index;
    std::size_t count = 0;
    std::size_t size() const { return count; }
    void Make(std::size_t room) {
      index.reset(new std::uint32_t[room]);
      count = 0;
    }
  };
  // A finest cell's points: a stretch of finest_, or, when empty, all points (no cell's list is
  // empty: it holds its Q).
  struct Stretch {
    std::uint32_t begin = 0, end = 0;
    bool all() const { return begin == end; }
  };

  ExtremeFinder(const std::array<std::span<const double>, 3>& coords, double largest)
      : x_(coords[0]), y_(coords[1]), z_(coords[2]) {
    const std::size_t n = x_.size();
    Vector lo = Point(0), hi = lo;
    for (std::uint32_t k = 1; k < n; ++k)
      for (std::size_t a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], Point(k)[a]);
        hi[a] = std::max(hi[a], Point(k)[a]);
      }
    double size = 0;
    for (std::size_t a = 0; a < 3; ++a) size = std::max(size, hi[a] - lo[a]);
    // Rounding in the cell tests (differences of coordinates, at most the size of the set, times
    // square bounds near 1, summed) stays far below 1e-9 of the size of the set; the rounding of
    // two projections stays below 32 units of the largest coordinate (3 units of
    // Σ|coordinate·component| each, for a direction of length near 1).
    slack_ = 1e-9 * size + 32 * kUnit * largest + kAbsoluteSlack;
    // Each level's list is part of the one above; the finest lists share a budget: on a smooth set
    // each point lies in the lists of about 7 finest cells.
    faceList_.Make(n);
    for (auto& quarters : scratch_)
      for (List& quarter : quarters) quarter.Make(n);
    // Stretches index finest_ with 32 bits.
    budget_ = std::min<std::size_t>(12 * n + 65536, std::numeric_limits<std::uint32_t>::max());
    finest_.Make(budget_);
    faceBuilt_.assign(6, false);
    stretch_.resize(6 * kFinestSide * kFinestSide);
  }

  Vector Point(std::uint32_t k) const { return {x_[k], y_[k], z_[k]}; }
  const double* Axis(std::size_t a) const { return (a == 0 ? x_ : a == 1 ? y_ : z_).data(); }

  static double Dot(const Vector& p, const Vector& q) {
    return p[0] * q[0] + p[1] * q[1] + p[2] * q[2];
  }
  // The other two axes of a face, in a fixed order.
  static std::array<std::size_t, 2> Others(std::size_t axis) {
    return {axis == 0 ? std::size_t{1} : std::size_t{0},
            axis == 2 ? std::size_t{1} : std::size_t{2}};
  }

  static Cell CellOf(const Vector& d) {
    std::size_t axis = 0;
    for (std::size_t a = 1; a < 3; ++a)
      if (std::fabs(d[a]) > std::fabs(d[axis])) axis = a;
    const double along = std::fabs(d[axis]);
    constexpr double side = double(kFinestSide);
    const auto index = [&](double component) {
      const double at = (component / along + 1) * 0.5 * side;
      return static_cast<std::size_t>(std::clamp(at, 0.0, side - 1));
    };
    const auto [b, c] = Others(axis);
    return {kLevels - 1, 2 * axis + (d[axis] < 0 ? 1 : 0), index(d[b]), index(d[c])};
  }

  // The terms of a cell's test. On face (axis a, sign σ) with the other axes b and c, a direction
  // d of the cell is |d_a|·(σ, u, v) in the axes (a, b, c), with u = d_b/|d_a| and v = d_c/|d_a| in
  // the cell's square [u0, u1] × [v0, v1]; the square is widened by 1e-9, far more than the
  // rounding with which CellOf places a direction. `center` is the unit direction of the square's
  // centre, along which Q is chosen.
  struct CellTerms {
    Vector center;
    std::size_t a, b, c;
    double sign, u0, u1, v0, v1;
  };

  static CellTerms TermsOf(const Cell& cell) {
    const double side = double(std::size_t{1} << cell.level);
    const std::size_t a = cell.face / 2;
    const auto [b, c] = Others(a);
    const double sign = cell.face % 2 ? -1.0 : 1.0;
    const double i = double(cell.i), j = double(cell.j);
    Vector center{};
    center[a] = sign;
    center[b] = -1 + 2 * (i + 0.5) / side;
    center[c] = -1 + 2 * (j + 0.5) / side;
    const double length = std::sqrt(Dot(center, center));
    for (double& v : center) v = v / length;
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

  // Whether P, at w = P − Q, can reach Q's projection along some direction of the cell, give or
  // take the slack. For d = |d_a|·(σ, u, v), w·d = |d_a|·(σ·w_a + u·w_b + v·w_c), and the bracket
  // is linear in (u, v), so its greatest over the square is at a corner: the test is exact for the
  // cell, not for a cone around it. It keeps P when that greatest is at least −2·slack. A P that
  // fails has w·d < −2·slack·|d_a| + (rounding of the test, a few units of the size of the set)
  // for every d of the cell, and |d_a| ≥ |d|/√3 because a is d's largest component, so
  // w·d < −1.1·slack·|d|: beyond the rounding of two projections, P's computed projection is
  // strictly below Q's.
  static bool Reaches(double wa, double wb, double wc, const CellTerms& t, double slack) {
    const double across = std::max(t.u0 * wb, t.u1 * wb);
    const double down = std::max(t.v0 * wc, t.v1 * wc);
    return t.sign * wa + across + down >= -2 * slack;
  }

  // The points of `from` that can be greatest along some direction of each of the four cells
  // that split `cell`, in the same order: one pass over `from` for all four.
  void KeepQuarters(const Cell& cell, const List& from, std::array<List, 4>& to) const {
    // The four cells share their face, so one point's coordinates along the face's axes serve
    // all four; the terms live in locals so that the loops keep them in registers.
    const CellTerms face = TermsOf(Quarter(cell, 0));
    const double* pa = Axis(face.a);
    const double* pb = Axis(face.b);
    const double* pc = Axis(face.c);
    std::array<CellTerms, 4> terms;
    std::array<std::uint32_t, 4> top;
    std::array<double, 4> best, ea, eb, ec;
    const std::uint32_t first = from.index[0];
    for (std::size_t q = 0; q < 4; ++q) {
      terms[q] = TermsOf(Quarter(cell, q));
      ea[q] = terms[q].center[face.a], eb[q] = terms[q].center[face.b];
      ec[q] = terms[q].center[face.c];
      top[q] = first;
      best[q] = pa[first] * ea[q] + pb[first] * eb[q] + pc[first] * ec[q];
    }
    for (std::size_t i = 1; i < from.size(); ++i) {
      const std::uint32_t k = from.index[i];
      const double a = pa[k], b = pb[k], c = pc[k];
      for (std::size_t q = 0; q < 4; ++q)
        if (const double along = a * ea[q] + b * eb[q] + c * ec[q]; along > best[q])
          best[q] = along, top[q] = k;
    }
    std::array<double, 4> qa, qb, qc;
    std::array<std::uint32_t*, 4> out;
    std::array<std::size_t, 4> count{};
    for (std::size_t q = 0; q < 4; ++q) {
      qa[q] = pa[top[q]], qb[q] = pb[top[q]], qc[q] = pc[top[q]];
      out[q] = to[q].index.get();
    }
    const double slack = slack_;
    for (std::size_t i = 0; i < from.size(); ++i) {
      const std::uint32_t k = from.index[i];
      const double a = pa[k], b = pb[k], c = pc[k];
      std::array<bool, 4> keep;
      for (std::size_t q = 0; q < 4; ++q)
        keep[q] = Reaches(a - qa[q], b - qb[q], c - qc[q], terms[q], slack);
      for (std::size_t q = 0; q < 4; ++q) {
        out[q][count[q]] = k;
        count[q] += std::size_t{keep[q]};
      }
    }
    for (std::size_t q = 0; q < 4; ++q) to[q].count = count[q];
  }

  static Cell Quarter(const Cell& cell, std::size_t c) {
    return {cell.level + 1, cell.face, 2 * cell.i + c / 2, 2 * cell.j + c % 2};
  }

  // Fills the finest lists below `cell` from its list. Where a list stops shrinking (flat
  // stretches of the set: a face of a box is greatest along all directions near its normal), it is
  // not split further: the finest cells below share it. Where the memory set aside for the lists
  // runs out, the finest cells scan all points, which costs no more than the one-pass loop.
  void Descend(const Cell& cell, const List& list) {
    std::array<List, 4>& quarters = scratch_[cell.level + 1];
    KeepQuarters(cell, list, quarters);
    for (std::size_t c = 0; c < 4; ++c) {
      const Cell below = Quarter(cell, c);
      const List& kept = quarters[c];
      const bool flat = below.level >= 2 && kept.size() * 10 > list.size() * 9;
      if (below.level < kLevels - 1 && !flat) {
        Descend(below, kept);
        continue;
      }
      Stretch stretch{};
      if (finest_.size() + kept.size() <= budget_) {
        stretch = {static_cast<std::uint32_t>(finest_.size()),
                   static_cast<std::uint32_t>(finest_.size() + kept.size())};
        std::copy(kept.index.get(), kept.index.get() + kept.size(),
                  finest_.index.get() + finest_.size());
        finest_.count += kept.size();
      }
      const std::size_t shift = kLevels - 1 - below.level;
      for (std::size_t i = below.i << shift; i < (below.i + 1) << shift; ++i)
        for (std::size_t j = below.j << shift; j < (below.j + 1) << shift; ++j)
          stretch_[(below.face * kFinestSide + i) * kFinestSide + j] = stretch;
    }
  }

  Stretch Finest(const Cell& cell) {
    if (!faceBuilt_[cell.face]) {
      // The face itself is one of the four quarters of a cell that does not exist: filter it alone.
      const Cell face{0, cell.face, 0, 0};
      const CellTerms terms = TermsOf(face);
      std::uint32_t top = 0;
      double best = Dot(Point(0), terms.center);
      for (std::uint32_t k = 1; k < x_.size(); ++k)
        if (const double along = Dot(Point(k), terms.center); along > best) best = along, top = k;
      const double* pa = Axis(terms.a);
      const double* pb = Axis(terms.b);
      const double* pc = Axis(terms.c);
      const double qa = pa[top], qb = pb[top], qc = pc[top];
      List& kept = faceList_;
      kept.count = 0;
      for (std::uint32_t k = 0; k < x_.size(); ++k) {
        kept.index[kept.count] = k;
        kept.count += std::size_t{Reaches(pa[k] - qa, pb[k] - qb, pc[k] - qc, terms, slack_)};
      }
      Descend(face, kept);
      faceBuilt_[cell.face] = true;
    }
    return stretch_[(cell.face * kFinestSide + cell.i) * kFinestSide + cell.j];
  }

  // The one-pass loop over a list, which holds every point that can hold the extreme (Q at least),
  // in input order.
  template <bool Greatest>
  double Scan(const Vector& d, Stretch stretch) const {
    const double dx = d[0], dy = d[1], dz = d[2];
    if (stretch.all()) {
      double best = x_[0] * dx + y_[0] * dy + z_[0] * dz;
      for (std::size_t k = 1; k < x_.size(); ++k) {
        const double p = x_[k] * dx + y_[k] * dy + z_[k] * dz;
        if (Greatest ? p > best : p < best) best = p;
      }
      return best;
    }
    const std::uint32_t* index = finest_.index.get();
    std::uint32_t k = index[stretch.begin];
    double best = x_[k] * dx + y_[k] * dy + z_[k] * dz;
    for (std::size_t i = stretch.begin + 1; i < stretch.end; ++i) {
      k = index[i];
      const double p = x_[k] * dx + y_[k] * dy + z_[k] * dz;
      if (Greatest ? p > best : p < best) best = p;
    }
    return best;
  }

  std::span<const double> x_, y_, z_;
  double slack_ = 0;
  List finest_;  // the finest cells' points, cell after cell
  std::vector<Stretch> stretch_;
  std::size_t budget_ = 0;  // the most points that finest_ may hold
  std::vector<bool> faceBuilt_;
  List faceList_;
  std::array<std::array<List, 4>, kLevels> scratch_;  // the quarters being split, by level
};

}  // namespace projection
