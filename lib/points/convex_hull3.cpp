#include "points/convex_hull3.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "points/predicates.hpp"

namespace shapemeasure {

namespace {

using Point3 = std::array<double, 3>;

template <std::size_t Stride>
Result<std::vector<Point3>> FiniteCopy(const PointView<Stride>& points) {
  std::vector<Point3> copy(points.size());
  for (std::size_t k = 0; k < points.size(); ++k) {
    copy[k] = {points.x[k], points.y[k], points.z[k]};
    for (const double c : copy[k])
      if (!std::isfinite(c)) return Failure(Fault::kNotFiniteCoordinate);
  }
  return copy;
}

std::array<double, 2> Drop(const Point3& p, int axis) {
  return axis == 0   ? std::array<double, 2>{p[1], p[2]}
         : axis == 1 ? std::array<double, 2>{p[2], p[0]}
                     : std::array<double, 2>{p[0], p[1]};
}

// The cross product of b − a and c − a along `axis`, exactly signed: the orientation of the
// projection that drops that axis (y, z), (z, x), (x, y) keeps the right-handed order.
double CrossComponent(const Point3& a, const Point3& b, const Point3& c, int axis) {
  return Orient2D(Drop(a, axis), Drop(b, axis), Drop(c, axis));
}

double SquaredDistance(const Point3& a, const Point3& b) {
  const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return dx * dx + dy * dy + dz * dz;
}

// Collinear points ordered along their line: lexicographic order is monotone along any line.
ConvexHull3 SegmentHull(const std::vector<Point3>& p) {
  std::size_t least = 0, greatest = 0;
  for (std::size_t k = 1; k < p.size(); ++k) {
    if (p[k] < p[least]) least = k;
    if (p[greatest] < p[k]) greatest = k;
  }
  ConvexHull3 hull;
  hull.dimension = 1;
  hull.vertices = {least, greatest};
  hull.edges = {{least, greatest}};
  return hull;
}

// Coplanar points: Andrew's monotone chain in the projection that drops the axis along which the
// plane's normal is largest (the projection is one to one on the plane, and keeps orientations
// up to one sign for all triples); corners counterclockwise in that projection.
ConvexHull3 PolygonHull(const std::vector<Point3>& p, std::array<std::size_t, 3> spanning) {
  int axis = 0;
  double largest = 0;
  for (int a = 0; a < 3; ++a) {
    const double c = std::fabs(CrossComponent(p[spanning[0]], p[spanning[1]], p[spanning[2]], a));
    if (c > largest) largest = c, axis = a;
  }
  std::vector<std::size_t> order(p.size());
  for (std::size_t k = 0; k < p.size(); ++k) order[k] = k;
  const auto key = [&](std::size_t k) { return Drop(p[k], axis); };
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t i, std::size_t j) { return key(i) < key(j); });
  std::vector<std::size_t> chain(2 * order.size() + 1);
  std::size_t size = 0;
  const auto turnsLeft = [&](std::size_t a, std::size_t b, std::size_t c) {
    return Orient2D(key(a), key(b), key(c)) > 0;
  };
  for (const std::size_t k : order) {  // lower chain
    if (size > 0 && key(chain[size - 1]) == key(k)) continue;
    while (size >= 2 && !turnsLeft(chain[size - 2], chain[size - 1], k)) --size;
    chain[size++] = k;
  }
  const std::size_t lower = size;
  for (auto it = order.rbegin() + 1; it != order.rend(); ++it) {  // upper chain
    const std::size_t k = *it;
    if (key(chain[size - 1]) == key(k)) continue;
    while (size > lower && !turnsLeft(chain[size - 2], chain[size - 1], k)) --size;
    chain[size++] = k;
  }
  ConvexHull3 hull;
  hull.dimension = 2;
  hull.plane = spanning;
  hull.vertices.assign(chain.begin(), chain.begin() + static_cast<std::ptrdiff_t>(size - 1));
  for (std::size_t k = 0; k < hull.vertices.size(); ++k)
    hull.edges.push_back({hull.vertices[k], hull.vertices[(k + 1) % hull.vertices.size()]});
  return hull;
}

struct Face {
  std::array<std::size_t, 3> v;   // counterclockwise seen from outside
  std::array<std::size_t, 3> nb;  // the face across edge v[i] → v[i + 1]
  std::vector<std::size_t> outside;
  std::size_t farthest = 0;  // index into outside
  double farthestDepth = 0;
  std::uint64_t stamp = 0;  // the insertion that last classified the face
  bool visible = false;
  bool alive = true;
};

class Quickhull {
 public:
  Quickhull(const std::vector<Point3>& p, std::size_t vertexLimit)
      : p_(p), limit_(vertexLimit), startAt_(p.size(), kNoFace), endAt_(p.size(), kNoFace) {}

  ConvexHull3 Build(std::array<std::size_t, 4> t) {
    // Orient3D(a, b, c, d) > 0 puts d below abc; the four faces then all face outward.
    if (Orient3D(p_[t[0]], p_[t[1]], p_[t[2]], p_[t[3]]) < 0) std::swap(t[1], t[2]);
    const std::size_t a = t[0], b = t[1], c = t[2], d = t[3];
    AddFace({a, b, c}, {1, 2, 3});
    AddFace({a, d, b}, {3, 2, 0});
    AddFace({b, d, c}, {1, 3, 0});
    AddFace({c, d, a}, {2, 1, 0});
    vertexCount_ = 4;
    std::vector<std::size_t> rest;
    rest.reserve(p_.size());
    for (std::size_t k = 0; k < p_.size(); ++k)
      if (k != a && k != b && k != c && k != d) rest.push_back(k);
    Distribute(rest, 0);
    bool complete = true;
    for (std::size_t f = 0; f < faces_.size(); ++f) {
      if (!faces_[f].alive || faces_[f].outside.empty()) continue;
      if (vertexCount_ == limit_) {
        complete = false;
        break;
      }
      Insert(f);
    }
    return Output(complete);
  }

 private:
  void AddFace(std::array<std::size_t, 3> v, std::array<std::size_t, 3> nb) {
    Face face;
    face.v = v;
    face.nb = nb;
    faces_.push_back(std::move(face));
  }

  // Each point goes to the first face from `firstFace` on that it lies strictly above.
  void Distribute(const std::vector<std::size_t>& points, std::size_t firstFace) {
    for (const std::size_t k : points) {
      for (std::size_t f = firstFace; f < faces_.size(); ++f) {
        Face& face = faces_[f];
        const double depth = Orient3D(p_[face.v[0]], p_[face.v[1]], p_[face.v[2]], p_[k]);
        if (depth < 0) {
          if (-depth > face.farthestDepth) {
            face.farthestDepth = -depth;
            face.farthest = face.outside.size();
          }
          face.outside.push_back(k);
          break;
        }
      }
    }
  }

  void Insert(std::size_t first) {
    const std::size_t apex = faces_[first].outside[faces_[first].farthest];
    ++stamp_;
    // The faces the apex lies strictly above: a connected disc containing `first`.
    std::vector<std::size_t> visible = {first};
    faces_[first].stamp = stamp_;
    faces_[first].visible = true;
    for (std::size_t k = 0; k < visible.size(); ++k) {
      for (const std::size_t g : faces_[visible[k]].nb) {
        Face& face = faces_[g];
        if (face.stamp == stamp_) continue;
        face.stamp = stamp_;
        face.visible = Orient3D(p_[face.v[0]], p_[face.v[1]], p_[face.v[2]], p_[apex]) < 0;
        if (face.visible) visible.push_back(g);
      }
    }
    // One new face per horizon edge a → b (as the removed face ran it): a, b, apex.
    const std::size_t firstNew = faces_.size();
    for (const std::size_t f : visible) {
      for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t g = faces_[f].nb[i];
        if (faces_[g].visible && faces_[g].stamp == stamp_) continue;
        const std::size_t a = faces_[f].v[i], b = faces_[f].v[(i + 1) % 3];
        const std::size_t created = faces_.size();
        AddFace({a, b, apex}, {g, kNoFace, kNoFace});
        for (std::size_t j = 0; j < 3; ++j)
          if (faces_[g].nb[j] == f) faces_[g].nb[j] = created;
        startAt_[a] = created;
        endAt_[b] = created;
      }
    }
    // The horizon is one cycle: each of its vertices starts one edge and ends one.
    for (std::size_t f = firstNew; f < faces_.size(); ++f) {
      Face& face = faces_[f];
      face.nb[1] = startAt_[face.v[1]];
      face.nb[2] = endAt_[face.v[0]];
    }
    for (std::size_t f = firstNew; f < faces_.size(); ++f)
      startAt_[faces_[f].v[0]] = endAt_[faces_[f].v[1]] = kNoFace;
    std::vector<std::size_t> orphans;
    for (const std::size_t f : visible) {
      Face& face = faces_[f];
      face.alive = false;
      for (const std::size_t k : face.outside)
        if (k != apex) orphans.push_back(k);
      face.outside = {};
    }
    Distribute(orphans, firstNew);
    ++vertexCount_;
  }

  ConvexHull3 Output(bool complete) const {
    ConvexHull3 hull;
    hull.dimension = 3;
    hull.complete = complete;
    std::vector<std::size_t> index(faces_.size(), kNoFace);
    for (std::size_t f = 0; f < faces_.size(); ++f) {
      if (!faces_[f].alive) continue;
      index[f] = hull.faces.size();
      hull.faces.push_back(faces_[f].v);
    }
    // Per face corner, the planes of its faces: up to three distinct ones, by face index.
    std::vector<std::array<std::size_t, 3>> planes(p_.size(), {kNoFace, kNoFace, kNoFace});
    for (std::size_t f = 0; f < faces_.size(); ++f) {
      if (!faces_[f].alive) continue;
      for (std::size_t i = 0; i < 3; ++i) {
        AddPlane(planes[faces_[f].v[i]], f);
        const std::size_t g = faces_[f].nb[i];
        if (index[f] < index[g])
          hull.edges.push_back({faces_[f].v[i], faces_[f].v[(i + 1) % 3], index[f], index[g]});
      }
    }
    // A corner of the hull lies on three or more planes of faces; a face corner on one plane
    // lies inside a face of the hull, on two inside an edge.
    for (std::size_t k = 0; k < p_.size(); ++k)
      if (planes[k][2] != kNoFace) hull.vertices.push_back(k);
    return hull;
  }

  void AddPlane(std::array<std::size_t, 3>& planes, std::size_t f) const {
    for (std::size_t& known : planes) {
      if (known == kNoFace) {
        known = f;
        return;
      }
      const Face& a = faces_[known];
      bool coplanar = true;
      for (const std::size_t v : faces_[f].v)
        coplanar = coplanar && Orient3D(p_[a.v[0]], p_[a.v[1]], p_[a.v[2]], p_[v]) == 0;
      if (coplanar) return;
    }
  }

  const std::vector<Point3>& p_;
  std::size_t limit_;
  std::vector<Face> faces_;
  std::vector<std::size_t> startAt_, endAt_;  // per point: the new face starting or ending there
  std::uint64_t stamp_ = 0;
  std::size_t vertexCount_ = 0;
};

ConvexHull3 HullOf(const std::vector<Point3>& p, std::size_t vertexLimit) {
  const std::size_t n = p.size();
  // The initial simplex: far apart by the rounded measures, which only choose; its
  // non-degeneracy is decided exactly.
  std::size_t least = 0;
  for (std::size_t k = 1; k < n; ++k)
    if (p[k] < p[least]) least = k;
  std::size_t second = least;
  double best = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const double d = SquaredDistance(p[k], p[least]);
    if (d > best || (second == least && p[k] != p[least])) best = d, second = k;
  }
  if (second == least) {
    ConvexHull3 hull;
    hull.vertices = {0};
    return hull;
  }
  std::size_t third = n;
  best = -1;
  for (std::size_t k = 0; k < n; ++k) {
    // Each component's sign is exact, so the three are all zero exactly when k is collinear.
    double area = 0;
    bool collinear = true;
    for (int axis = 0; axis < 3; ++axis) {
      const double c = CrossComponent(p[least], p[second], p[k], axis);
      area += c * c;
      collinear = collinear && c == 0;
    }
    if (area > best && !collinear) best = area, third = k;
  }
  if (third == n) return SegmentHull(p);
  std::size_t fourth = n;
  best = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const double volume = std::fabs(Orient3D(p[least], p[second], p[third], p[k]));
    if (volume > best) best = volume, fourth = k;
  }
  if (fourth == n) return PolygonHull(p, {least, second, third});
  return Quickhull(p, std::max<std::size_t>(vertexLimit, 4)).Build({least, second, third, fourth});
}

template <std::size_t Stride>
Result<ConvexHull3> HullOfView(const PointView<Stride>& points, std::size_t vertexLimit) {
  auto copy = FiniteCopy(points);
  if (!copy) return copy.failure();
  return HullOf(copy.value(), vertexLimit);
}

}  // namespace

Result<ConvexHull3> ConvexHull(const PointColumns& points, std::size_t vertexLimit) {
  return HullOfView(points, vertexLimit);
}
Result<ConvexHull3> ConvexHull(const PointRows<3>& points, std::size_t vertexLimit) {
  return HullOfView(points, vertexLimit);
}

}  // namespace shapemeasure
