// The allocator of the large arrays on either side of its size classes: every block holds what is
// written to it, a vector keeps its values as it grows from the heap into mappings, and blocks from
// the large class start on a large-page boundary, which is what lets every large page of them be
// one.
#include "pages.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

namespace {

using Array = std::vector<std::uint64_t, LargeArrayAllocator<std::uint64_t>>;

TEST(LargeArrayAllocator, BlocksOfEverySizeClassHoldTheirValues) {
  constexpr std::size_t kWord = sizeof(std::uint64_t);
  for (const std::size_t bytes :
       {kWord, pages::kPresentArrayBytes - kWord, pages::kPresentArrayBytes,
        pages::kLargeArrayBytes - kWord, pages::kLargeArrayBytes, std::size_t{5} << 20}) {
    SCOPED_TRACE(bytes);
    Array values(bytes / kWord);
    EXPECT_EQ(std::count(values.begin(), values.end(), 0u),
              static_cast<std::ptrdiff_t>(values.size()));
    std::iota(values.begin(), values.end(), std::uint64_t{1});
    EXPECT_EQ(values.front(), 1u);
    EXPECT_EQ(values.back(), values.size());
    if (bytes >= pages::kLargeArrayBytes) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(values.data()) % (std::uintptr_t{1} << 21), 0u);
    }
  }
}

TEST(LargeArrayAllocator, GrowingVectorKeepsItsValues) {
  Array values;
  constexpr std::uint64_t kCount = std::uint64_t{1} << 17;  // 1 MiB: through all three classes
  for (std::uint64_t k = 0; k < kCount; ++k) values.push_back(k * 3);
  for (std::uint64_t k = 0; k < kCount; ++k) ASSERT_EQ(values[k], k * 3);
}

TEST(PresentBuffer, IsZeroAndWritable) {
  const PresentBuffer buffer(100000);
  ASSERT_EQ(buffer.size(), 100000u);
  for (std::size_t k = 0; k < buffer.size(); ++k) ASSERT_EQ(buffer.data()[k], 0);
  buffer.data()[buffer.size() - 1] = 'x';
  EXPECT_EQ(buffer.data()[buffer.size() - 1], 'x');
}

}  // namespace
