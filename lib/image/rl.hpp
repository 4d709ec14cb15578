// rl — turns a range list such as "3,5-7" into the values it names: a selection table of flags, or
// the sorted list of ranges.
//
// Grammar: items separated by commas; an item is empty, n, n-m, n- (n to the limit), -m (0 to m)
// or - (0 to the limit), where n and m are runs of decimal digits (leading zeros allowed, no sign,
// no spaces) and m is not less than n. Items combine by union. Only '0'-'9', '-' and ',' have
// meaning; any other byte anywhere is an error.
//
// RangeList. Input: the text, the limit (the largest value the list may name, below 2^32) and the
// caller's table of limit + 1 flags. Output: the table is cleared in full, then the flag of every
// value the list names is set to 1. Allocates nothing.
//
// RangeListRanges. Input: the text and a limit of up to 2^64 - 1, so that a list can name labels
// of any width without a flag per value. Output: the named values as ranges in ascending order,
// merged so that no two overlap or touch (each range's end is at least 2 below the next one's
// start); an empty vector when the list names nothing. The vector, of at most one range per item,
// is the caller's.
//
// Failure, the same for both forms and the same faults: Fault::kBadRangeList for anything outside
// the grammar, a value above the limit (checked before every digit is added, so no run of digits
// can overflow, even at the 64-bit limit) or a range whose end is below its start; RangeList's
// table is then of no use. RangeListRanges also fails with Fault::kMemoryAllocation when its list
// of ranges cannot be had.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace shapemeasure {

// table.size() must be limit + 1.
Status RangeList(std::string_view text, std::uint32_t limit, std::span<std::uint8_t> table);

// The values from..to, both included.
struct ValueRange {
  std::uint64_t from, to;
  bool operator==(const ValueRange&) const = default;
};

Result<std::vector<ValueRange>> RangeListRanges(std::string_view text, std::uint64_t limit);

// Sorts ranges by their start and merges those that overlap or touch, so that they come out as
// RangeListRanges gives them: sorted, disjoint and not touching. Any values up to 2^64 - 1.
void MergeRanges(std::vector<ValueRange>& ranges);

}  // namespace shapemeasure
