// The direction index: every cell's centre direction falls in that cell (so the key, its Z-order
// inverse and the face order agree), and the cells of a face's aligned squares run consecutively.
#include "points/direction_index.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace shapemeasure::projection {

namespace {

TEST(DirectionIndex, EachCellsCentreFallsInItsCell) {
  for (const std::size_t side : {1u, 2u, 8u, 64u}) {
    const auto cells = static_cast<std::uint32_t>(6 * side * side);
    for (std::uint32_t key = 0; key < cells; ++key) {
      const DirectionCell cell = CellOfDirection(CentreOfKey(key, side), side);
      ASSERT_EQ(KeyOf(cell, side), key) << "side " << side;
      ASSERT_EQ(cell.face, key / (side * side)) << "side " << side << " key " << key;
    }
  }
}

TEST(DirectionIndex, AlignedSquaresRunConsecutively) {
  // The 4 × 4 cells of each aligned square of a face at 64 cells a side take 16 consecutive keys,
  // which the finder's coarse cells (key >> 4) rely on.
  constexpr std::size_t kSide = 64;
  for (std::size_t face = 0; face < 6; ++face)
    for (std::size_t i = 0; i < kSide; ++i)
      for (std::size_t j = 0; j < kSide; ++j)
        ASSERT_EQ(KeyOf({face, i, j}, kSide) >> 4,
                  KeyOf({face, i & ~std::size_t{3}, j & ~std::size_t{3}}, kSide) >> 4);
}

TEST(DirectionIndex, ZeroTakesTheFirstInInputOrder) {
  FirstZero zero;
  zero.Offer(0.0, 7);
  zero.Offer(-0.0, 3);
  zero.Offer(0.0, 5);
  zero.Offer(1.0, 1);
  EXPECT_TRUE(std::signbit(zero.Settle(0.0)));
  EXPECT_EQ(zero.Settle(2.5), 2.5);
  EXPECT_EQ(zero.at, 3u);
}

}  // namespace

}  // namespace shapemeasure::projection
