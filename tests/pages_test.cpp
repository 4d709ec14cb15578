// The allocator of the large arrays on either side of its size classes: every block holds what is
// written to it, a vector keeps its values as it grows from the heap into mappings, and blocks from
// the large class start on a large-page boundary, which is what lets every large page of them be
// one. Its uninitialised sibling resizes without touching a page, which is what keeps a claimed
// image that a file never backs from costing memory.
#include "core/pages.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

namespace shapemeasure {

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

// Pages of [begin, begin + bytes) that are in memory.
std::size_t ResidentPages(const void* begin, std::size_t bytes) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const auto first = reinterpret_cast<std::uintptr_t>(begin) / page * page;
  const std::size_t length = reinterpret_cast<std::uintptr_t>(begin) + bytes - first;
  std::vector<unsigned char> resident((length + page - 1) / page);
  EXPECT_EQ(mincore(reinterpret_cast<void*>(first), length, resident.data()), 0);
  return static_cast<std::size_t>(
      std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; }));
}

TEST(UninitialisedLargeArrayAllocator, ResizingTouchesNoPageAndValuesAreKept) {
  using Samples = std::vector<std::uint16_t, UninitialisedLargeArrayAllocator<std::uint16_t>>;
  constexpr std::size_t kCount = std::size_t{64} << 20;  // 128 MiB
  Samples samples;
  samples.resize(kCount);
  EXPECT_EQ(ResidentPages(samples.data(), kCount * 2), 0u);
  samples[kCount / 2] = 7;
  const std::size_t touched = ResidentPages(samples.data(), kCount * 2);
  EXPECT_GE(touched, 1u);
  EXPECT_LT(touched, kCount * 2 / static_cast<std::size_t>(sysconf(_SC_PAGESIZE)));

  // Elements given a value get it, in every size class.
  for (const std::size_t count : {std::size_t{10}, pages::kPresentArrayBytes, kCount}) {
    const Samples filled(count, 513);
    EXPECT_EQ(std::count(filled.begin(), filled.end(), 513), static_cast<std::ptrdiff_t>(count));
  }
}

TEST(PresentBuffer, IsZeroAndWritable) {
  const PresentBuffer buffer(100000);
  ASSERT_EQ(buffer.size(), 100000u);
  for (std::size_t k = 0; k < buffer.size(); ++k) ASSERT_EQ(buffer.data()[k], 0);
  buffer.data()[buffer.size() - 1] = 'x';
  EXPECT_EQ(buffer.data()[buffer.size() - 1], 'x');
}

}  // namespace

}  // namespace shapemeasure
