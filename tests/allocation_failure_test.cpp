// The point tools' pruning searches are savings only: when an allocation they make fails, each
// falls back to the plain loop over all points and the result is the one it gives otherwise, bit
// for bit. This executable replaces the global allocation functions so that a chosen allocation
// throws std::bad_alloc, and makes each computation with its first, second, ... allocation failing
// in turn; an exception that escaped would end the test through std::terminate.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "points/box_search.hpp"
#include "points/diameter_box.hpp"
#include "points/diameter_rectangle.hpp"
#include "points/extreme_finder.hpp"
#include "points/farthest_pair.hpp"
#include "points/rectangle_search.hpp"
#include "reference/literal_points.hpp"
#include "support/result_bits.hpp"

using namespace shapemeasure;

namespace {

// Allocations counted since the counter was last cleared, and the one (counted from 1) that fails;
// 0 fails none.
std::size_t allocations = 0;
std::size_t failing = 0;

void* Allocate(std::size_t size) {
  ++allocations;
  if (allocations == failing) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void* AllocateOrNull(std::size_t size) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

// Every form that pairs with another is replaced, so that memory is always taken with malloc and
// given back with free (the sanitizers check that the two match).
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using Bits = ResultBits;

Bits BitsOf(const FarthestPair& p) { return {p.found, p.i, p.j, ::BitsOf(p.q)}; }

constexpr double kStep = 6 * kRadiansPerDegree;
constexpr BoxAxisOrder kOrder = ParseBoxAxisOrder("lis");

// Points filling a ball (a disc in 2D), in random order: the pruning keeps few of them.
PointList FilledBall(int dimension, std::size_t n) {
  std::mt19937_64 random(2024);
  std::uniform_real_distribution<double> uniform(-1, 1);
  PointList points;
  points.dimension = dimension;
  while (points.size() < n) {
    const double x = uniform(random), y = uniform(random), z = dimension == 3 ? uniform(random) : 0;
    if (x * x + y * y + z * z > 1) continue;
    points.x.push_back(x);
    points.y.push_back(y);
    if (dimension == 3) points.z.push_back(z);
  }
  return points;
}

// Points on a circle, in order round it: every one is on the hull, so the candidate filter gives
// up and the search takes its cells' lists.
PointList Ring(std::size_t n) {
  PointList points;
  points.dimension = 2;
  for (std::size_t k = 0; k < n; ++k) {
    const double angle = kTwoPi * static_cast<double>(k) / static_cast<double>(n);
    points.x.push_back(std::cos(angle));
    points.y.push_back(std::sin(angle));
  }
  return points;
}

// Two clusters of points far apart, in alternating order: small enough that every array of the
// pair search comes from this heap, and every point goes through its sort and its tree.
PointList TwoClusters() {
  std::mt19937_64 random(23);
  std::uniform_real_distribution<double> jitter(-0.01, 0.01);
  PointList points;
  for (int k = 0; k < 400; ++k) {
    points.x.push_back((k % 2 == 0 ? 1 : -1) + jitter(random));
    points.y.push_back(jitter(random));
    points.z.push_back(jitter(random));
  }
  return points;
}

// Runs compute with allocation `failAt` (0: none) failing, counting the allocations it makes.
std::size_t failAt = 0;
std::size_t made = 0;
template <class Compute>
auto Run(const Compute& compute) {
  allocations = 0;
  failing = failAt;
  const auto result = compute();
  failing = 0;
  made = allocations;
  return result;
}

struct Computation {
  std::string name;
  std::function<Bits()> run;
  Bits expected;  // the plain loop's result
};

std::vector<Computation> Computations() {
  static const PointList plane = FilledBall(2, 3000);
  static const PointList space = FilledBall(3, 3000);
  static const PointList clusters = TwoClusters();
  static const PointList ring = Ring(2000);
  const auto pairIn2D = [] { return FindFarthestPair(clusters.x, clusters.y); };
  const auto pairIn3D = [] { return FindFarthestPair(clusters.x, clusters.y, clusters.z); };
  const auto pairAcross = [] {
    return FindFarthestPairAcross(clusters.x, clusters.y, clusters.z, {0, 0, 1});
  };
  // The pair searches' own results with nothing failing, which their differential tests hold
  // equal to the visit of every pair.
  return {
      {"pair in the plane", [=] { return BitsOf(Run(pairIn2D)); }, BitsOf(pairIn2D())},
      {"pair in space", [=] { return BitsOf(Run(pairIn3D)); }, BitsOf(pairIn3D())},
      {"pair across a direction", [=] { return BitsOf(Run(pairAcross)); }, BitsOf(pairAcross())},
      {"contouraxes_sl",
       [] { return BitsOf(Run([] { return SearchRectangle(plane, kStep, true); })); },
       BitsOf(literal::SearchRectangle(plane, kStep, true))},
      {"contouraxes_ls",
       [] { return BitsOf(Run([] { return SearchRectangle(plane, kStep, false); })); },
       BitsOf(literal::SearchRectangle(plane, kStep, false))},
      {"contouraxes_sl over an outline, by cells",
       [] { return BitsOf(Run([] { return SearchRectangle(ring, kStep / 8, true); })); },
       BitsOf(literal::SearchRectangle(ring, kStep / 8, true))},
      {"meshaxes_lis",
       [] { return BitsOf(Run([] { return SearchBox(space, kStep, kOrder, Pruning::kAlways); })); },
       BitsOf(literal::SearchBox(space, kStep, kOrder))},
      {"contouraxes", [] { return BitsOf(*Run([] { return FindDiameterRectangle(plane); })); },
       BitsOf(*literal::FindDiameterRectangle(plane))},
      {"meshaxes", [] { return BitsOf(*Run([] { return FindDiameterBox(space); })); },
       BitsOf(*literal::FindDiameterBox(space))},
  };
}

TEST(AllocationFailure, EveryPruningSearchFallsBackToThePlainLoop) {
  for (const Computation& c : Computations()) {
    failAt = 0;
    ASSERT_EQ(c.run(), c.expected) << c.name;
    const std::size_t count = made;
    EXPECT_GT(count, 0u) << c.name << ": the pruning search did not run";
    for (failAt = 1; failAt <= count; ++failAt)
      EXPECT_EQ(c.run(), c.expected)
          << c.name << " with allocation " << failAt << " of " << count << " failing";
    failAt = 0;
  }
}

// The filters themselves answer nothing when their memory fails, and something when it does not,
// so the fallback above is the one taken.
TEST(AllocationFailure, FiltersAnswerNothingWhenTheirMemoryFails) {
  const PointList plane = FilledBall(2, 3000);
  const PointList space = FilledBall(3, 3000);
  const std::array<std::span<const double>, 3> coords{std::span<const double>(space.x),
                                                      std::span<const double>(space.y),
                                                      std::span<const double>(space.z)};
  const auto makeFinder = [&] { return projection::ExtremeFinder::Make(coords); };
  const auto makeTree = [&] { return projection::ExtremeFinder::MakeConeTree(coords); };
  ASSERT_TRUE(RectangleCandidates(plane).has_value());
  ASSERT_TRUE(makeFinder().has_value());
  ASSERT_TRUE(makeTree().has_value());
  for (const std::size_t n : {std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
    allocations = 0;
    failing = n;
    const bool candidates = RectangleCandidates(plane).has_value();
    allocations = 0;
    const bool finder = makeFinder().has_value();
    allocations = 0;
    const bool tree = makeTree().has_value();
    failing = 0;
    EXPECT_FALSE(candidates) << "allocation " << n;
    EXPECT_FALSE(finder) << "allocation " << n;
    EXPECT_FALSE(tree) << "allocation " << n;
  }
}

}  // namespace
