#include "points/rectangle_search.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <span>
#include <tuple>
#include <vector>

#include "core/pages.hpp"
#include "points/projection_bounds.hpp"
#include "points/sweep.hpp"

namespace shapemeasure {

namespace {

using projection_bounds::kFilterAbsoluteSlack;
using projection_bounds::kUnit;
using projection_bounds::LargestMagnitude;

// Whether a whole disc lies strictly on the inner (left) side of the line through the edge from A
// to B, proven despite rounding. The exact outward normal is n = (B_y − A_y, A_x − B_x); the
// computed one is off by at most kUnit·size per component. The computed
// normal·(centre − A) + (|normal_x| + |normal_y|)·radius then errs from the exact bound on
// n·(y − A) over the disc by at most about 6·kUnit·Σ size_a·(|centre_a − A_a| + radius) plus
// underflow; 32 units and kFilterAbsoluteSlack cover that and the rounding of the bound itself.
struct EdgeTest {
  double ax, ay, nx, ny, sx, sy;

  static std::optional<EdgeTest> Make(double ax, double ay, double bx, double by) {
    if (ax == bx && ay == by) return std::nullopt;  // no length: turns by no angle, left out
    const double ex = bx - ax, ey = by - ay;
    return EdgeTest{ax, ay, ey, -ex, std::fabs(ey), std::fabs(ex)};
  }

  bool Inside(double x, double y, double radius) const {
    const double wx = x - ax, wy = y - ay;
    const double along = nx * wx + ny * wy + (std::fabs(nx) + std::fabs(ny)) * radius;
    const double error = sx * (std::fabs(wx) + radius) + sy * (std::fabs(wy) + radius);
    return along < -(32 * kUnit * error + kFilterAbsoluteSlack);
  }
};

// The margin by which a point's projection must fall short of another's to be left out: two
// projections each err by at most 2 units of |x·c| + |y·s| ≤ √2·largest.
double ProjectionMargin(double largest) { return 32 * kUnit * largest + kFilterAbsoluteSlack; }

// RectangleCandidates without its fallback: a failed allocation throws std::bad_alloc.
template <std::size_t Stride>
std::optional<PointList> FilterCandidates(const PointView<Stride>& points) {
  // Too few points to pay for a filter, or too many for its 32-bit indices.
  if (points.size() < 3 * 8 || points.size() > std::numeric_limits<std::uint32_t>::max())
    return std::nullopt;
  const std::optional<double> largest = LargestMagnitude({points.x, points.y});
  if (!largest) return std::nullopt;
  const double margin = ProjectionMargin(*largest);

  const auto n = static_cast<std::uint32_t>(points.size());
  // The edges of the polygon through the farthest of the points forEach visits along `count`
  // directions.
  // The polygon's arrays hold 8 or 64 entries: the heap's.
  const auto polygon = [&](std::uint32_t count, std::uint32_t first, const auto& forEach) {
    std::vector<std::array<double, 2>> direction(count);
    for (std::uint32_t j = 0; j < count; ++j)
      direction[j] = {std::cos(kTwoPi * j / count), std::sin(kTwoPi * j / count)};
    std::vector<std::uint32_t> vertex(count, first);  // any point will do; the farthest is best
    std::vector<double> best(count, -HUGE_VAL);
    forEach([&](std::uint32_t k) {
      for (std::uint32_t j = 0; j < count; ++j) {
        const double p = points.x[k] * direction[j][0] + points.y[k] * direction[j][1];
        if (p > best[j]) best[j] = p, vertex[j] = k;
      }
    });
    std::vector<EdgeTest> edges;
    for (std::uint32_t j = 0; j < count; ++j) {
      const std::uint32_t a = vertex[j], b = vertex[(j + 1) % count];
      if (auto edge = EdgeTest::Make(points.x[a], points.y[a], points.x[b], points.y[b]))
        edges.push_back(*edge);
    }
    return edges;
  };
  std::size_t lastFailed = 0;  // neighbouring points tend to fail on the same edge
  const auto outside = [&](const std::vector<EdgeTest>& edges, std::uint32_t k) {
    const double x = points.x[k], y = points.y[k];
    if (!edges[lastFailed].Inside(x, y, margin)) return true;
    for (std::size_t e = 0; e < edges.size(); ++e)
      if (!edges[e].Inside(x, y, margin)) return lastFailed = e, true;
    return false;
  };
  const auto allPoints = [&](const auto& visit) {
    for (std::uint32_t k = 0; k < n; ++k) visit(k);
  };

  // First round, over all points. It gives up as soon as most of them are outside (an outline,
  // whose points all lie on its hull), before that costs much memory.
  const std::vector<EdgeTest> coarse = polygon(8, 0, allPoints);
  if (coarse.empty()) return std::nullopt;
  PageVector<std::uint32_t> kept;
  for (std::uint32_t k = 0; k < n; ++k) {
    if (!outside(coarse, k)) continue;
    if (kept.size() * 2 >= n) return std::nullopt;
    kept.push_back(k);
  }
  // Second round, over what is left. Never empty: no vertex lies inside its own polygon.
  if (kept.size() >= 3 * 64) {
    const std::vector<EdgeTest> fine = polygon(64, kept[0], [&](const auto& visit) {
      for (const std::uint32_t k : kept) visit(k);
    });
    if (!fine.empty()) {
      PageVector<std::uint32_t> finer;
      for (const std::uint32_t k : kept)
        if (outside(fine, k)) finer.push_back(k);
      kept = std::move(finer);
    }
  }
  if (kept.size() * 2 > points.size()) return std::nullopt;
  PointList candidates;
  candidates.dimension = 2;
  candidates.x.reserve(kept.size());
  candidates.y.reserve(kept.size());
  for (const std::uint32_t k : kept) {
    candidates.x.push_back(points.x[k]);
    candidates.y.push_back(points.y[k]);
  }
  return candidates;
}

// Per-direction candidate lists (a hierarchy of cells of directions, as the 3D extreme finder
// keeps): each cell of directions [lo, hi) on the circle holds, in input order, the points that can
// hold the greatest projection onto some direction of the cell. A child's list is drawn from its
// parent's, so the lists shrink with the cells and a direction is answered from a list of about
// the points whose outward normals lie near it.
//
// A point P is left out of a cell when, A being a point of the parent's list (the farthest along
// the cell's middle direction m) and δ = P − A, (δ·m)·cos h + |δ·m⊥|·sin h < −margin, the cell
// reaching at most h ≤ π/2 either side of m. Every direction of the cell is d = m·cos t + m⊥·sin t
// with |t| ≤ h, so δ·d = (δ·m)·cos t + (δ·m⊥)·sin t, which is at most that bound once δ·m < 0
// (and the bound is not negative otherwise). With margin above twice the rounding error of a
// projection, P's computed projection is then strictly below A's: P never holds the greatest
// value, not even in a tie. The least value along d is the greatest along −d, so the four extents
// of a direction θ come from the cells of θ, θ + π/2 (v), θ + π and θ + 3π/2.
//
// The computed δ·m and δ·m⊥ err from the exact ones (m and the directions being unit only to a
// few units) by a few units of |δ| ≤ |δ·m| + |δ·m⊥|: taking 32 units off cos h and adding them to
// sin h covers that; kFilterAbsoluteSlack covers underflow.
struct ConeTest {
  double ax, ay, cx, cy, cosine, sine, threshold;

  ConeTest(double referenceX, double referenceY, double middleX, double middleY, double halfWidth,
           double margin)
      : ax(referenceX),
        ay(referenceY),
        cx(middleX),
        cy(middleY),
        cosine(std::cos(halfWidth) - 32 * kUnit),
        sine(std::sin(halfWidth) + 32 * kUnit),
        threshold(-(margin + kFilterAbsoluteSlack)) {}

  bool Keeps(double x, double y) const {
    const double dx = x - ax, dy = y - ay;
    const double along = dx * cx + dy * cy, across = dy * cx - dx * cy;
    return !(along * cosine + std::fabs(across) * sine < threshold);
  }
};

// One extent of one direction: `kind` 0 to 3 is the greatest u, greatest v, least u, least v of
// direction `index`, whose outward direction lies at angle `angle` in [0, 2π).
struct Query {
  double angle;
  std::uint32_t index;
  std::uint32_t kind;
};

// The extents of each direction, filled in cell by cell.
struct Extents {
  const PageVector<double>& c;
  const PageVector<double>& s;
  PageVector<std::array<double, 4>> value;  // greatest u, greatest v, least u, least v
};

// The loops of the one-pass search, over one list, each for one of the four extents: the first
// value is taken, and a later one only when strictly beyond it, as over all points.
void Answer(const PointColumns& list, const Query& query, Extents& extents) {
  const double c = extents.c[query.index], s = extents.s[query.index];
  const double* x = list.x.data();
  const double* y = list.y.data();
  const std::size_t n = list.x.size();
  double best;
  switch (query.kind) {
    case 0:
      best = x[0] * c + y[0] * s;
      for (std::size_t k = 1; k < n; ++k)
        if (const double u = x[k] * c + y[k] * s; u > best) best = u;
      break;
    case 1:
      best = y[0] * c - x[0] * s;
      for (std::size_t k = 1; k < n; ++k)
        if (const double v = y[k] * c - x[k] * s; v > best) best = v;
      break;
    case 2:
      best = x[0] * c + y[0] * s;
      for (std::size_t k = 1; k < n; ++k)
        if (const double u = x[k] * c + y[k] * s; u < best) best = u;
      break;
    default:
      best = y[0] * c - x[0] * s;
      for (std::size_t k = 1; k < n; ++k)
        if (const double v = y[k] * c - x[k] * s; v < best) best = v;
      break;
  }
  extents.value[query.index][query.kind] = best;
}

// A cell is split when it has at least this many extents to answer: a child's list costs a test of
// each of its parent's points, several times the step of an answer's loop. Of 8, 16 and 32, 16
// ran fewest instructions (callgrind, contouraxes_sl on the bench's ellipse at steps of 1 and 0.1:
// 1.46 and 1.92, 1.43 and 1.90, 1.52 and 2.04 G).
constexpr std::size_t kSplitQueries = 16;
// Below this many points a list is answered as it is.
constexpr std::size_t kSplitPoints = 32;
// The whole circle is cut into this many cells at once: halving cells wider than a quarter turn
// drops almost nothing (on the bench's million-point ellipse, three passes over every point for
// none dropped).
constexpr std::size_t kFirstCells = 8;
// A first cell keeping more than this many eighths of the points gives the cells up.
constexpr std::size_t kMostEighths = 7;

// The middle direction of a cell.
std::array<double, 2> Middle(double lo, double hi) {
  const double mid = lo + (hi - lo) / 2;
  return {std::cos(mid), std::sin(mid)};
}

// Where the point farthest along each of a cell's halves' middles is, in its list: any point of
// the list is a valid reference for the test, and the farthest drops most.
using HalvesFarthest = std::array<std::size_t, 2>;

class CellSearch {
 public:
  // Every depth's list is made at once: a list must not move while a deeper call fills the next.
  CellSearch(double margin, Extents& extents)
      : margin_(margin), extents_(extents), buffers_(kMaxDepth + 1) {}

  // Answers `queries` (sorted by angle, all within [0, 2π)) from `points`, which holds every point
  // of the set that can hold an extreme; false, with the answers unfinished, when a first cell
  // keeps more than kMostEighths eighths of them. Then the lists would shrink little (all points at
  // one place, or on one line), and four passes per direction over most points cost more than the
  // one-pass loop: 9.5 s against 2.5 s user for a million equal points at a step of 0.1.
  template <std::size_t Stride>
  bool RunAll(const PointView<Stride>& points, std::span<const Query> queries) {
    std::array<std::array<double, 2>, kFirstCells> middle;
    std::array<double, kFirstCells> best;
    std::array<std::size_t, kFirstCells> farthest{};
    const auto end = [](std::size_t j) { return kTwoPi * static_cast<double>(j) / kFirstCells; };
    for (std::size_t j = 0; j < kFirstCells; ++j) middle[j] = Middle(end(j), end(j + 1));
    best.fill(-HUGE_VAL);
    for (std::size_t k = 0; k < points.x.size(); ++k)
      for (std::size_t j = 0; j < kFirstCells; ++j)
        if (const double p = points.x[k] * middle[j][0] + points.y[k] * middle[j][1]; p > best[j])
          best[j] = p, farthest[j] = k;
    for (std::size_t j = 0; j < kFirstCells; ++j) {
      const double lo = end(j), hi = end(j + 1);
      const auto first = std::partition_point(queries.begin(), queries.end(),
                                              [&](const Query& q) { return q.angle < lo; });
      const auto last = j + 1 == kFirstCells
                            ? queries.end()
                            : std::partition_point(first, queries.end(),
                                                   [&](const Query& q) { return q.angle < hi; });
      const std::span<const Query> part(first, last);
      if (part.empty()) continue;
      HalvesFarthest halves;
      const PointColumns list = Narrow(points, lo, hi, farthest[j], buffers_[0], halves);
      if (list.x.size() * 8 > points.x.size() * kMostEighths) return false;
      Run(list, lo, hi, part, 1, halves);
    }
    return true;
  }

 private:
  // Cells halve down to about 2π/2^40, far below any step a search can take.
  static constexpr std::size_t kMaxDepth = 40;

  struct Buffer {
    ScratchVector<double> x, y;  // written before they are read
  };

  // Answers `queries` (sorted by angle, all within [lo, hi)) from `list`, which holds every point
  // that can hold an extreme along a direction of the cell.
  void Run(const PointColumns& list, double lo, double hi, std::span<const Query> queries,
           std::size_t depth, const HalvesFarthest& halvesFarthest) {
    if (queries.size() < kSplitQueries || list.x.size() < kSplitPoints || depth >= kMaxDepth) {
      for (const Query& query : queries) Answer(list, query, extents_);
      return;
    }
    const double middle = lo + (hi - lo) / 2;
    const auto split = std::partition_point(queries.begin(), queries.end(),
                                            [&](const Query& q) { return q.angle < middle; });
    const std::size_t below = static_cast<std::size_t>(split - queries.begin());
    Buffer& child = buffers_[depth];  // depth first: one list per depth is alive
    for (const auto& [childLo, childHi, part, reference] :
         {std::tuple{lo, middle, queries.first(below), halvesFarthest[0]},
          std::tuple{middle, hi, queries.subspan(below), halvesFarthest[1]}}) {
      if (part.empty()) continue;
      HalvesFarthest halves;
      const PointColumns childList = Narrow(list, childLo, childHi, reference, child, halves);
      Run(childList, childLo, childHi, part, depth + 1, halves);
    }
  }

  // The points of `list` that can hold the greatest projection along a direction in [lo, hi),
  // tested against its point `reference`, in `out`; and where the farthest of them along each
  // half's middle is. One pass: every point is written, and the end of the list moves past it
  // only when it is kept, which spares a branch that the shape makes unpredictable.
  template <std::size_t Stride>
  PointColumns Narrow(const PointView<Stride>& list, double lo, double hi, std::size_t reference,
                      Buffer& out, HalvesFarthest& halves) const {
    const std::size_t n = list.x.size();
    if (out.x.size() < n) {
      out.x = ScratchVector<double>(n);
      out.y = ScratchVector<double>(n);
    }
    const auto [cx, cy] = Middle(lo, hi);
    const double centre = lo + (hi - lo) / 2;
    const auto [c0, s0] = Middle(lo, centre);
    const auto [c1, s1] = Middle(centre, hi);
    // The extra 1e-9 on the half-width covers the rounding of the angles, of the cell's ends and
    // of m, all far below it.
    const ConeTest test(list.x[reference], list.y[reference], cx, cy, (hi - lo) / 2 + 1e-9,
                        margin_);
    double* x = out.x.data();
    double* y = out.y.data();
    std::size_t kept = 0;
    double best0 = -HUGE_VAL, best1 = -HUGE_VAL;
    halves = {0, 0};
    for (std::size_t k = 0; k < n; ++k) {
      const double px = list.x[k], py = list.y[k];
      x[kept] = px;
      y[kept] = py;
      if (test.Keeps(px, py)) {
        if (const double p = px * c0 + py * s0; p > best0) best0 = p, halves[0] = kept;
        if (const double p = px * c1 + py * s1; p > best1) best1 = p, halves[1] = kept;
        ++kept;
      }
    }
    return {{x, kept}, {y, kept}};
  }

  double margin_;
  Extents& extents_;
  std::vector<Buffer> buffers_;  // one a depth, kMaxDepth at most: the heap's
};

template <std::size_t Stride>
std::optional<PointList> RectangleCandidatesIn(const PointView<Stride>& points) {
  try {
    return FilterCandidates(points);
  } catch (const std::bad_alloc&) {
    return std::nullopt;  // the search runs over all points, with the same result
  }
}

// The four extents of every direction by the cells; nothing when a coordinate cannot be bounded.
// The directions are at most kMaxCellDirections (the caller's bound), so the queries' 32-bit
// indices hold them.
template <std::size_t Stride>
std::optional<PageVector<std::array<double, 4>>> SearchByCells(const PointView<Stride>& scanned,
                                                               const PageVector<double>& thetas,
                                                               const PageVector<double>& c,
                                                               const PageVector<double>& s) {
  const std::optional<double> largest = LargestMagnitude({scanned.x, scanned.y});
  if (!largest || scanned.size() == 0) return std::nullopt;
  const std::uint64_t count = c.size();
  PageVector<Query> queries;
  queries.reserve(4 * count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const double theta = thetas[i];
    for (std::uint32_t kind = 0; kind < 4; ++kind) {
      double angle = theta + kind * (kPi / 2);
      if (angle >= kTwoPi) angle = angle - kTwoPi;
      if (angle < 0) angle = angle + kTwoPi;
      queries.push_back({angle, i, kind});
    }
  }
  std::sort(queries.begin(), queries.end(),
            [](const Query& a, const Query& b) { return a.angle < b.angle; });
  Extents extents{c, s, PageVector<std::array<double, 4>>(count)};
  if (!CellSearch(ProjectionMargin(*largest), extents).RunAll(scanned, queries))
    return std::nullopt;
  return std::move(extents.value);
}

// SearchRectangle over `scanned`, the points or their candidates.
template <std::size_t Stride>
Rectangle SearchRectangleOver(const PointView<Stride>& scanned, double step, bool shortAxisFirst,
                              Pruning use) {
  const auto keep = [&](Rectangle& kept, double theta, double c, double s, double umin, double umax,
                        double vmin, double vmax) {
    const double width = shortAxisFirst ? umax - umin : vmax - vmin;
    const bool improves = shortAxisFirst ? width < kept.width : width > kept.width;
    if (theta < step / 2 || improves) kept = {width, umin, umax, vmin, vmax, s, c};
  };

  std::uint64_t directions = 0;
  SweepAngles(step, kRectangleSweepBound, [&](double) { ++directions; });
  const bool worthIt = directions >= kCellDirections && scanned.size() >= kCellPoints;
  if ((use == Pruning::kAlways || worthIt) && directions <= kMaxCellDirections) {
    try {
      PageVector<double> thetas, c, s;
      thetas.reserve(directions);
      c.reserve(directions);
      s.reserve(directions);
      SweepAngles(step, kRectangleSweepBound, [&](double theta) {
        thetas.push_back(theta);
        c.push_back(std::cos(theta));
        s.push_back(std::sin(theta));
      });
      if (const auto extents = SearchByCells(scanned, thetas, c, s)) {
        Rectangle kept{};
        for (std::size_t i = 0; i < thetas.size(); ++i) {
          const auto& [umax, vmax, umin, vmin] = (*extents)[i];
          keep(kept, thetas[i], c[i], s[i], umin, umax, vmin, vmax);
        }
        return kept;
      }
    } catch (const std::bad_alloc&) {
      // the one-pass loop below gives the same result
    }
  }

  const Coordinates<Stride> x = scanned.x, y = scanned.y;
  const std::size_t n = scanned.size();
  Rectangle kept{};
  SweepAngles(step, kRectangleSweepBound, [&](double theta) {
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
    keep(kept, theta, c, s, umin, umax, vmin, vmax);
  });
  return kept;
}

template <std::size_t Stride>
Rectangle SearchRectangleIn(const PointView<Stride>& points, double step, bool shortAxisFirst,
                            Pruning use) {
  if (const std::optional<PointList> candidates = RectangleCandidatesIn(points))
    return SearchRectangleOver(PointColumns(*candidates), step, shortAxisFirst, use);
  return SearchRectangleOver(points, step, shortAxisFirst, use);
}

}  // namespace

Rectangle SearchRectangle(const PointColumns& points, double step, bool shortAxisFirst,
                          Pruning use) {
  return SearchRectangleIn(points, step, shortAxisFirst, use);
}
Rectangle SearchRectangle(const PointRows<2>& points, double step, bool shortAxisFirst,
                          Pruning use) {
  return SearchRectangleIn(points, step, shortAxisFirst, use);
}

std::optional<PointList> RectangleCandidates(const PointColumns& points) {
  return RectangleCandidatesIn(points);
}
std::optional<PointList> RectangleCandidates(const PointRows<2>& points) {
  return RectangleCandidatesIn(points);
}

}  // namespace shapemeasure
