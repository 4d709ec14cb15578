#include "points/least_box.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "points/box_search.hpp"
#include "points/convex_hull3.hpp"
#include "points/sweep.hpp"

namespace shapemeasure {

namespace {

using V3 = std::array<double, 3>;

V3 Sub(const V3& a, const V3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double Dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V3 Cross(const V3& a, const V3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// The unit vector along v, or zero when v is zero or not finite. Divided by its largest
// component first, so that squaring neither underflows nor overflows.
V3 Unit(const V3& v) {
  const double largest = std::max({std::fabs(v[0]), std::fabs(v[1]), std::fabs(v[2])});
  if (!(largest > 0) || !std::isfinite(largest)) return {0, 0, 0};
  const V3 w = {v[0] / largest, v[1] / largest, v[2] / largest};
  const double length = std::sqrt(Dot(w, w));
  return {w[0] / length, w[1] / length, w[2] / length};
}
// A unit vector perpendicular to the unit vector d: d crossed with an axis far from it.
V3 AnyPerpendicular(const V3& d) {
  V3 helper = {1, 0, 0};
  if (std::fabs(d[0]) > std::fabs(d[1]) && std::fabs(d[0]) > std::fabs(d[2])) helper = {0, 1, 0};
  return Unit(Cross(d, helper));
}
bool IsZero(const V3& v) { return v[0] == 0 && v[1] == 0 && v[2] == 0; }

// The prunings compare rounded unit vectors, whose directions are off by a few ulps times the
// condition of their cross products; the slack, far above that for any face or edge the
// rounding leaves a direction to, keeps every test on the side of visiting a candidate.
constexpr double kSlack = 1e-7;
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

// An edge of the hull and the arc of its normals: the unit normals of its two faces, N0 and N1,
// and every unit vector between them on the great circle perpendicular to the edge. `mid` is the
// arc's midpoint; every point of the arc lies within `reach` of it (the ends are farthest), and a
// unit vector u perpendicular to the edge lies on the arc or its opposite exactly when
// |u·mid| ≥ cosHalf = N0·mid.
struct Arc {
  V3 direction;
  V3 mid;
  double reach;
  double cosHalf;
};

// Flush: u (perpendicular to the edge) on the arc or its opposite.
bool Flush(const V3& u, const Arc& arc) {
  return std::fabs(Dot(u, arc.mid)) >= arc.cosHalf - kSlack;
}
// Some u' on the arc is perpendicular to u only if |u·mid| = |u·(mid − u')| ≤ |mid − u'| ≤ reach.
bool CanBePerpendicular(const V3& u, const Arc& arc) {
  return std::fabs(Dot(u, arc.mid)) <= arc.reach + kSlack;
}
// Points p, q of two arcs are perpendicular only if
// |m·m'| = |(m − p)·m' + p·(m' − q)| ≤ reach + reach' (p·q = 0, |p| = |m'| = 1).
bool ArcsCanBePerpendicular(const Arc& a, const Arc& b) {
  return std::fabs(Dot(a.mid, b.mid)) <= a.reach + b.reach + 2 * kSlack;
}
// Points p, q of two arcs are opposite only if |m + m'| = |(m − p) + (m' − q)| ≤ reach + reach'.
// (Two edges flush with the same face of a box, not parallel, span a face of the hull in it:
// that box is among A's.)
bool ArcsCanBeOpposite(const Arc& a, const Arc& b) {
  const V3 plus = {a.mid[0] + b.mid[0], a.mid[1] + b.mid[1], a.mid[2] + b.mid[2]};
  const double bound = a.reach + b.reach + 2 * kSlack;
  return Dot(plus, plus) <= bound * bound;
}

// Where no candidate is measured (no direction survives the rounding), the coordinate axes.
struct Frame {
  std::array<V3, 3> axis = {V3{1, 0, 0}, V3{0, 1, 0}, V3{0, 0, 1}};
  std::array<double, 3> extent;
  double volume = std::numeric_limits<double>::infinity();
};

// The candidates' boxes over a fixed set of vertices; the least volume is kept, the first of
// equal ones.
class BoxKeeper {
 public:
  // planar: the vertices lie in a plane across u1, and the area across it is compared.
  BoxKeeper(std::vector<V3> vertices, bool planar)
      : vertices_(std::move(vertices)), planar_(planar) {}

  void Consider(const V3& u1, const V3& u2) {
    const V3 u3 = Cross(u1, u2);
    double lo[3], hi[3];
    for (int i = 0; i < 3; ++i) lo[i] = std::numeric_limits<double>::infinity(), hi[i] = -lo[i];
    for (const V3& p : vertices_) {
      const double a = Dot(u1, p), b = Dot(u2, p), c = Dot(u3, p);
      lo[0] = std::min(lo[0], a), hi[0] = std::max(hi[0], a);
      lo[1] = std::min(lo[1], b), hi[1] = std::max(hi[1], b);
      lo[2] = std::min(lo[2], c), hi[2] = std::max(hi[2], c);
    }
    const std::array<double, 3> extent = {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
    const double volume = (planar_ ? 1 : extent[0]) * extent[1] * extent[2];
    if (volume < best_.volume) best_ = {{u1, u2, u3}, extent, volume};
  }

  const Frame& best() const { return best_; }

 private:
  std::vector<V3> vertices_;
  bool planar_;
  Frame best_;
};

// The greatest projection on a direction over a closed polyhedron's surface, by ascent along the
// edges of its faces from a corner: a corner whose neighbours are none higher is the highest
// (the edges from a corner span the polyhedron's cone there), and a point inside an edge or a
// face of the polyhedron that is not the highest has a higher neighbour along that edge or in
// that face. Rounded projections can tie where the true ones rise, so the ascent also crosses
// the vertices within kPlateau of the highest value so far, and ends only where none of them has
// a higher neighbour. Then the result is the greatest projection to within the rounding of one:
// were a vertex w of that plateau of greatest true value not the highest, a neighbour of w would
// be truly higher, so rounded within 2·9 ε < kPlateau of the highest value or above it, and so
// in the plateau, and truly higher than w. (The scaled points are shorter than √3, so a rounded
// projection is off by at most 9 ε.)
constexpr double kPlateau = 32 * std::numeric_limits<double>::epsilon();

class SurfaceAscent {
 public:
  SurfaceAscent(const std::vector<V3>& p, const ConvexHull3& hull) {
    std::vector<std::size_t> local(p.size(), kNoFace);
    const auto localOf = [&](std::size_t k) {
      if (local[k] == kNoFace) local[k] = points_.size(), points_.push_back(p[k]);
      return local[k];
    };
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (const HullEdge& edge : hull.edges) {
      const std::size_t a = localOf(edge.from), b = localOf(edge.to);
      pairs.push_back({a, b}), pairs.push_back({b, a});
    }
    std::sort(pairs.begin(), pairs.end());
    first_.assign(points_.size() + 1, 0);
    for (const auto& [a, b] : pairs) ++first_[a + 1], neighbours_.push_back(b);
    for (std::size_t k = 0; k < points_.size(); ++k) first_[k + 1] += first_[k];
    corner_.assign(points_.size(), false);
    for (const std::size_t k : hull.vertices) corner_[local[k]] = true;
    start_ = local[hull.vertices.front()];
    seen_.assign(points_.size(), 0);
  }

  const std::vector<V3>& points() const { return points_; }
  std::size_t start() const { return start_; }

  // The highest projection on u, from `from` (a corner), which becomes the last corner passed.
  double Highest(const V3& u, std::size_t& from) {
    std::size_t at = from;
    double value = Dot(u, points_[at]);
    for (;;) {
      ++stamp_;
      seen_[at] = stamp_;
      plateau_.assign(1, at);
      bool rose = false;
      for (std::size_t k = 0; k < plateau_.size() && !rose; ++k) {
        for (std::size_t e = first_[plateau_[k]]; e < first_[plateau_[k] + 1]; ++e) {
          const std::size_t next = neighbours_[e];
          if (seen_[next] == stamp_) continue;
          seen_[next] = stamp_;
          const double higher = Dot(u, points_[next]);
          if (higher > value) {
            value = higher, at = next, rose = true;
            break;
          }
          if (higher >= value - kPlateau) plateau_.push_back(next);
        }
      }
      if (!rose) return value;
      if (corner_[at]) from = at;
    }
  }

 private:
  std::vector<V3> points_;
  std::vector<std::size_t> first_, neighbours_;  // neighbours of k: [first_[k], first_[k + 1])
  std::vector<bool> corner_;
  std::size_t start_ = 0;
  std::vector<std::uint64_t> seen_;  // the ascent that last reached each vertex
  std::uint64_t stamp_ = 0;
  std::vector<std::size_t> plateau_;
};

// The orientations of A, B and C over a closed polyhedron.
Frame SearchPolyhedron(const std::vector<V3>& p, const ConvexHull3& hull) {
  SurfaceAscent ascent(p, hull);
  Frame best;
  // The corners where the last six ascents ended; each ascent starts from the highest of them,
  // as the boxes measured one after the other share directions more often than not.
  std::array<std::size_t, 6> ends;
  ends.fill(ascent.start());
  const auto highest = [&](const V3& u, std::size_t slot) {
    std::size_t from = ends[0];
    double top = Dot(u, ascent.points()[from]);
    for (std::size_t k = 1; k < 6; ++k) {
      const double value = Dot(u, ascent.points()[ends[k]]);
      if (value > top) top = value, from = ends[k];
    }
    const double value = ascent.Highest(u, from);
    ends[slot] = from;
    return value;
  };
  const auto consider = [&](const V3& u1, const V3& u2) {
    const std::array<V3, 3> u = {u1, u2, Cross(u1, u2)};
    std::array<double, 3> extent;
    for (std::size_t i = 0; i < 3; ++i) {
      const V3 minus = {-u[i][0], -u[i][1], -u[i][2]};
      extent[i] = highest(u[i], 2 * i) + highest(minus, 2 * i + 1);
    }
    const double volume = extent[0] * extent[1] * extent[2];
    if (volume < best.volume) best = {u, extent, volume};
  };

  std::vector<V3> normal(hull.faces.size());
  for (std::size_t f = 0; f < hull.faces.size(); ++f) {
    const auto& [a, b, c] = hull.faces[f];
    normal[f] = Unit(Cross(Sub(p[b], p[a]), Sub(p[c], p[a])));
  }
  std::vector<Arc> arcs;
  arcs.reserve(hull.edges.size());
  for (const HullEdge& edge : hull.edges) {
    const V3& n0 = normal[edge.leftFace];
    const V3& n1 = normal[edge.rightFace];
    Arc arc;
    arc.direction = Unit(Sub(p[edge.to], p[edge.from]));
    arc.mid = Unit({n0[0] + n1[0], n0[1] + n1[1], n0[2] + n1[2]});
    arc.reach = std::sqrt(Dot(Sub(n0, arc.mid), Sub(n0, arc.mid)));
    arc.cosHalf = std::min(Dot(n0, arc.mid), Dot(n1, arc.mid));
    // A sliver face's normal carries no direction; its edges then prune nothing.
    if (IsZero(n0) || IsZero(n1) || IsZero(arc.mid)) arc.reach = 2, arc.cosHalf = -1;
    arcs.push_back(arc);
  }
  const std::size_t e = arcs.size();

  // u1 given: every u2 perpendicular to u1 and flush with an edge.
  const auto adjacentFlush = [&](const V3& u1) {
    for (const Arc& arc : arcs) {
      if (!CanBePerpendicular(u1, arc)) continue;
      const V3 u2 = Unit(Cross(u1, arc.direction));
      if (!IsZero(u2) && Flush(u2, arc)) consider(u1, u2);
    }
  };
  // A: u1 a face's normal. Also the least rectangle of the points projected along u1 has a
  // side flush with a projected edge, so that box is among these (Freeman and Shapira).
  for (const V3& n : normal)
    if (!IsZero(n)) adjacentFlush(n);

  // B and the pairs of C in one pass over the pairs of edges.
  std::vector<std::vector<std::size_t>> sidepodal(e);
  for (std::size_t i = 0; i < e; ++i) {
    for (std::size_t j = i + 1; j < e; ++j) {
      if (ArcsCanBePerpendicular(arcs[i], arcs[j])) {
        sidepodal[i].push_back(j);
      }
      if (ArcsCanBeOpposite(arcs[i], arcs[j])) {
        const V3 u1 = Unit(Cross(arcs[i].direction, arcs[j].direction));
        if (!IsZero(u1) && Flush(u1, arcs[i]) && Flush(u1, arcs[j])) adjacentFlush(u1);
      }
    }
  }

  // C: u1 ⊥ D1 is cos θ·a + sin θ·b; u2 = unit(D2 × u1) and u3 = u1 × u2, parallel to
  // D2 − (u1·D2)·u1, is perpendicular to D3 when
  //   (D2·D3)(c² + s²) − (c·α2 + s·β2)(c·α3 + s·β3) = 0,  αk = a·Dk, βk = b·Dk,
  // that is A·c² + B·c·s + C·s² = 0, or (A + C)/2 + (A − C)/2·cos 2θ + B/2·sin 2θ = 0.
  std::vector<char> mark(e, 0);
  for (std::size_t i = 0; i < e; ++i) {
    const V3& d1 = arcs[i].direction;
    for (const std::size_t j : sidepodal[i]) mark[j] = 1;
    const V3 a = AnyPerpendicular(d1);
    const V3 b = Cross(d1, a);
    for (const std::size_t j : sidepodal[i]) {
      const V3& d2 = arcs[j].direction;
      const double alpha2 = Dot(a, d2), beta2 = Dot(b, d2);
      for (const std::size_t k : sidepodal[j]) {
        if (!mark[k]) continue;
        const V3& d3 = arcs[k].direction;
        const double alpha3 = Dot(a, d3), beta3 = Dot(b, d3), g = Dot(d2, d3);
        const double qa = g - alpha2 * alpha3, qb = -(alpha2 * beta3 + alpha3 * beta2),
                     qc = g - beta2 * beta3;
        // The roots (c, s) ∝ (qc, q) and (q, qa), q = −(qb + sgn(qb)·√D)/2, D = qb² − 4·qa·qc:
        // the quadratic formula without cancellation. A D below 0 by rounding counts as 0.
        const double discriminant = qb * qb - 4 * qa * qc;
        if (discriminant < -kSlack * (qb * qb + 4 * std::fabs(qa * qc))) continue;
        const double q = -(qb + std::copysign(std::sqrt(std::max(discriminant, 0.0)), qb)) / 2;
        // q = 0 leaves qa·qc = 0: s = 0 or c = 0 is the root, unless every θ is (other edges
        // then fix the box).
        if (q == 0 && qa == 0 && qc == 0) continue;
        const std::array<double, 2> axisRoot = {qa == 0 ? 1.0 : 0.0, qa == 0 ? 0.0 : 1.0};
        const std::array<std::array<double, 2>, 2> roots = {
            q != 0 ? std::array<double, 2>{qc, q} : axisRoot,
            q != 0 ? std::array<double, 2>{q, qa} : axisRoot};
        for (const auto& [c, s] : roots) {
          const V3 u1 = Unit({c * a[0] + s * b[0], c * a[1] + s * b[1], c * a[2] + s * b[2]});
          const V3 u2 = Unit(Cross(d2, u1));
          if (IsZero(u2) || !Flush(u1, arcs[i]) || !Flush(u2, arcs[j])) continue;
          if (Flush(Cross(u1, u2), arcs[k])) consider(u1, u2);
        }
      }
    }
    for (const std::size_t j : sidepodal[i]) mark[j] = 0;
  }
  return best;
}

// Coplanar points: u1 the plane's normal, u2 perpendicular to an edge of the polygon; the least
// area across u1 is kept.
Frame SearchPolygon(const std::vector<V3>& p, const std::vector<std::size_t>& corners,
                    const V3& normal) {
  std::vector<V3> vertices;
  for (const std::size_t k : corners) vertices.push_back(p[k]);
  BoxKeeper keeper(vertices, /*planar=*/true);
  for (std::size_t k = 0; k < vertices.size(); ++k) {
    const V3 u2 = Unit(Cross(normal, Sub(vertices[(k + 1) % vertices.size()], vertices[k])));
    if (!IsZero(normal) && !IsZero(u2)) keeper.Consider(normal, u2);
  }
  return keeper.best();
}

double Volume(const Box& box) { return box.extent[0] * box.extent[1] * box.extent[2]; }

// The box on axes d1, d2 and d3 = d2 × d1, measured over all points. Along an axis across which
// the points are exactly flat, the extent is set to 0 (at the middle of the projections) when the
// measured one is within the projections' rounding; a direction the rounding left too far off
// keeps its measured extent, so the box always holds every point.
template <std::size_t Stride>
LeastVolumeBox Measure(const PointView<Stride>& points, const V3& d1, const V3& d2,
                       std::array<bool, 3> flat, double largest) {
  LeastVolumeBox result;
  Box& box = result.box;
  // d2 made perpendicular to d1 again: a cross product of nearly parallel vectors, rounded, is
  // off square by its rounding over its length.
  const double along = Dot(d1, d2);
  const V3 across = Unit({d2[0] - along * d1[0], d2[1] - along * d1[1], d2[2] - along * d1[2]});
  box.axis = {d1, across, Cross(across, d1)};
  for (std::size_t i = 0; i < 3; ++i) {
    const V3& d = box.axis[i];
    const Extremes extremes = ProjectPoints(points, d[0], d[1], d[2]);
    box.min[i] = extremes.min, box.max[i] = extremes.max;
    // x·dx + y·dy + z·dz is off by at most 3 ε (|x| + |y| + |z|) ≤ 9 ε·largest, plus the axis's
    // own rounding; 64 ε covers both.
    if (flat[i] && extremes.max - extremes.min <= 64 * kEpsilon * largest)
      box.min[i] = box.max[i] = extremes.min + (extremes.max - extremes.min) / 2;
    box.extent[i] = box.max[i] - box.min[i];
  }
  std::array<int, 3> order = {0, 1, 2};
  std::stable_sort(order.begin(), order.end(), [&](int i, int j) {
    return box.extent[static_cast<std::size_t>(i)] < box.extent[static_cast<std::size_t>(j)];
  });
  result.byRole = order;
  result.exact = true;
  return result;
}

// A frame's axes by ascending extent: the first two become d1 and d2. A planar frame keeps its
// normal first.
template <std::size_t Stride>
LeastVolumeBox MeasureFrame(const PointView<Stride>& points, const Frame& frame, bool planar,
                            double largest) {
  std::array<std::size_t, 3> order = {0, 1, 2};
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t i, std::size_t j) { return frame.extent[i] < frame.extent[j]; });
  if (planar) order = {0, frame.extent[1] <= frame.extent[2] ? 1u : 2u, 0};
  return Measure(points, frame.axis[order[0]], frame.axis[order[1]], {planar, false, false},
                 largest);
}

template <std::size_t Stride>
LeastVolumeBox SmallerThanAngleSearch(const PointView<Stride>& points, LeastVolumeBox found) {
  const BoxAxisOrder order = ParseBoxAxisOrder("sil");
  const double step = CheckAngleStep(0.25, kBoxSweepBound).value();
  const Box searched = SearchBox(points, step, order);
  found.exact = false;
  if (Volume(searched) < Volume(found.box)) {
    found.box = searched;
    found.byRole = order.byRole;
  }
  return found;
}

template <std::size_t Stride>
Result<std::optional<LeastVolumeBox>> Find(const PointView<Stride>& points,
                                           std::size_t exactLimit) {
  auto hull = ConvexHull(points, exactLimit);
  if (!hull) return hull.failure();
  const ConvexHull3& h = hull.value();
  if (h.dimension == 0) return std::optional<LeastVolumeBox>();
  // Scaled by a power of two, exactly, so that the largest magnitude is below 1: volumes of
  // huge or subnormal sets neither overflow nor vanish. The directions are those of the points.
  std::vector<V3> p(points.size());
  double largest = 0;
  for (std::size_t k = 0; k < points.size(); ++k) {
    p[k] = {points.x[k], points.y[k], points.z[k]};
    for (const double c : p[k]) largest = std::max(largest, std::fabs(c));
  }
  int exponent = 0;
  std::frexp(largest, &exponent);
  for (V3& point : p)
    for (double& c : point) c = std::ldexp(c, -exponent);
  // Along a segment: d3 its direction, d1 and d2 across it.
  const auto alongSegment = [&](std::size_t from, std::size_t to, bool flat) {
    const V3 along = Unit(Sub(p[to], p[from]));
    const V3 d1 = AnyPerpendicular(along);
    // d2 = d1 × along makes d3 = d2 × d1 = along.
    return Measure(points, d1, Cross(d1, along), {flat, flat, false}, largest);
  };
  if (h.dimension == 1) return std::optional(alongSegment(h.vertices[0], h.vertices[1], true));
  Frame frame;
  const bool planar = h.dimension == 2;
  bool complete = h.complete;
  if (planar) {
    const auto& [a, b, c] = h.plane;
    const V3 normal = Unit(Cross(Sub(p[b], p[a]), Sub(p[c], p[a])));
    if (h.vertices.size() <= exactLimit) {
      frame = SearchPolygon(p, h.vertices, normal);
    } else {
      // Every k-th corner: a polygon inside the true one, spread round it.
      std::vector<std::size_t> some;
      const std::size_t every = (h.vertices.size() + exactLimit - 1) / exactLimit;
      for (std::size_t k = 0; k < h.vertices.size(); k += every) some.push_back(h.vertices[k]);
      frame = SearchPolygon(p, some, normal);
      complete = false;
    }
  } else {
    frame = SearchPolyhedron(p, h);
  }
  LeastVolumeBox found = MeasureFrame(points, frame, planar, largest);
  if (!std::isfinite(frame.volume)) {
    // Points collinear within rounding, whose rounded directions vanished: no candidate was
    // measured. The box along the hull's widest span in a coordinate, and the angle search's.
    std::size_t from = h.vertices[0], to = from;
    double span = -1;
    for (std::size_t c = 0; c < 3; ++c) {
      const auto [low, high] =
          std::minmax_element(h.vertices.begin(), h.vertices.end(),
                              [&](std::size_t i, std::size_t j) { return p[i][c] < p[j][c]; });
      if (p[*high][c] - p[*low][c] > span) span = p[*high][c] - p[*low][c], from = *low, to = *high;
    }
    found = alongSegment(from, to, false);
    complete = false;
  }
  if (complete) return std::optional(found);
  return std::optional(SmallerThanAngleSearch(points, found));
}

}  // namespace

Result<std::optional<LeastVolumeBox>> FindLeastVolumeBox(const PointColumns& points,
                                                         std::size_t exactLimit) {
  return Find(points, exactLimit);
}
Result<std::optional<LeastVolumeBox>> FindLeastVolumeBox(const PointRows<3>& points,
                                                         std::size_t exactLimit) {
  return Find(points, exactLimit);
}

}  // namespace shapemeasure
