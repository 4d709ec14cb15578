// cone_tree — the engine of ExtremeFinder (extreme_finder.hpp) for large sets: the greatest and
// least projection along a direction by branch and bound over a tree of cones of points, with the
// values of the one-pass loop, bit for bit, the sign of a zero included.
//
// The points are sorted by their direction from the centre of their bounding box into the cells of
// a cube (a face, then a cell along a Z-order curve), 8 to 32 points to a finest cell on average.
// The cells of each face form a quadtree; a node holds the points of its cells, and bounds their
// projection along any direction by a cone around its cell's centre direction (told in
// cone_tree.cpp). A query scans the finest cell of its own direction first, then visits the nodes
// best bound first and drops a node only where its bound, widened beyond every rounding, lies
// strictly below the best projection computed so far: no point it holds can equal or beat that.
//
// Inputs: the points in either layout (PointView, pointlist.hpp), not empty, at most 2^32 − 1
// points, every coordinate finite and of magnitude at most projection_bounds::kLargestCoordinate
// (ExtremeFinder::Make checks these); borrowed for the constructor only. The tree owns a copy of
// the points sorted by direction and each one's index in the input (28 bytes a point), and its
// nodes (3 to 11 bytes a point: 8 to 32 points to a finest cell on average); while it is made, the
// points' cells take 8 bytes a point more and the sort a buffer of the largest coarse cell's
// points. The constructor throws std::bad_alloc when these cannot be allocated; Along never
// allocates and never fails.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "core/pages.hpp"
#include "points/direction_index.hpp"
#include "points/pointlist.hpp"

namespace shapemeasure {

namespace projection {

class ConeTree {
 public:
  using Vector = std::array<double, 3>;

  // Whether the tree answers faster than the lists of direction cells: a set of 2^19 points or
  // more that lie on a shell around the centre of their box (nine in ten at least 3/4 of the way
  // out to the box's largest half side).
  template <std::size_t Stride>
  static bool Suits(const PointView<Stride>& points);

  // `largest` is the greatest magnitude of a coordinate.
  template <std::size_t Stride>
  ConeTree(const PointView<Stride>& points, double largest);
  ~ConeTree();

  // The least and greatest projection along d (of length close to 1), as the one-pass loop
  // computes them; `considered`, where given, counts the points looked at.
  std::pair<double, double> Along(const Vector& d, std::size_t* considered = nullptr) const;

 private:
  struct Node;
  template <bool Greatest>
  double Extreme(const Vector& d, std::size_t* considered) const;
  template <bool Greatest>
  void Scan(const Vector& d, std::size_t leaf, double& best, FirstZero& zero) const;
  std::uint32_t LeafOf(const Vector& v) const;
  void MakeNodes();

  std::size_t n_;
  Vector center_{};
  double margin_ = 0;                   // beyond the rounding of every bound and of two projections
  std::size_t depth_ = 0;               // the finest cells are the nodes of level depth_
  DirectionSorted sorted_;              // by finest cell
  ScratchVector<std::uint32_t> start_;  // each finest cell's first sorted point, and n
  ScratchVector<Node> nodes_;           // level after level, face after face
};

}  // namespace projection

}  // namespace shapemeasure
