// rl — turns a range list such as "3,5-7" into a selection table of values.
//
// Grammar: items separated by commas; an item is empty, n, n-m, n- (n to the limit), -m (0 to m)
// or - (0 to the limit), where n and m are runs of decimal digits (leading zeros allowed, no sign,
// no spaces) and m is not less than n. Items combine by union. Only '0'-'9', '-' and ',' have
// meaning; any other byte anywhere is an error.
//
// Input: the text, the limit (the largest value the list may name) and the caller's table of
// limit + 1 flags. Output: the table is cleared in full, then the flag of every value the list
// names is set to 1.
//
// Failure: "bad range list.\n" for anything outside the grammar, a value above the limit (checked
// after every digit, so no run of digits can overflow) or a range whose end is below its start.
// The table's contents are then of no use.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "error.hpp"

// table.size() must be limit + 1.
Status RangeList(std::string_view text, std::uint32_t limit, std::span<std::uint8_t> table);
