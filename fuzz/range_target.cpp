/*
 * Parses one text as a range list at several limits and in two forms, a table of flags and a list
 * of ranges, and requires them to agree. The table for 65535 is the reference for both the smaller
 * limits and the ranges.
 */
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "fuzz_targets.hpp"
#include "image/rl.hpp"

namespace shapemeasure {

void FuzzRangeList(const std::uint8_t* data, std::size_t size) {
  // A command-line argument ends at its first zero byte.
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const char* text = bytes.c_str();

  static std::array<std::uint8_t, 65536> full;
  const bool fullOk = RangeList(text, 65535, full).ok();

  for (const std::uint32_t limit : {0u, 1u, 9u, 10u, 255u, 1000u}) {
    // Filled with 2, which is no flag, so that an entry RangeList leaves unwritten differs from
    // the reference.
    std::vector<std::uint8_t> table(limit + 1, 2);
    if (!RangeList(text, limit, table).ok()) continue;
    CheckFuzzProperty(fullOk, "a list accepted at a small limit is accepted at 65535");
    CheckFuzzProperty(std::equal(table.begin(), table.end(), full.begin()),
                      "a list selects the same values at every limit that holds them");
  }
  const auto ranges = RangeListRanges(text, 65535);
  CheckFuzzProperty(ranges.ok() == fullOk, "both forms accept the same lists");
  if (fullOk) {
    CheckFuzzProperty(std::all_of(full.begin(), full.end(), [](std::uint8_t f) { return f <= 1; }),
                      "every flag is 0 or 1");
    // The ranges, sorted and merged, are exactly the runs of set flags.
    static std::array<std::uint8_t, 65536> ranged;
    // The static array still holds the previous input's ranges.
    ranged.fill(0);
    std::uint64_t next = 0;  // the least value a range may start at
    for (const ValueRange& r : ranges.value()) {
      CheckFuzzProperty(r.from >= next && r.from <= r.to && r.to <= 65535,
                        "the ranges are sorted, apart and within the limit");
      std::fill(ranged.begin() + static_cast<std::ptrdiff_t>(r.from),
                ranged.begin() + static_cast<std::ptrdiff_t>(r.to) + 1, std::uint8_t{1});
      // A range starting at r.to + 1 would have to be merged into this one: after 3 to 5 the next
      // may start at 7, not 6.
      next = r.to + 2;
    }
    CheckFuzzProperty(ranged == full, "the ranges name the values the flags select");
  }
}

}  // namespace shapemeasure
