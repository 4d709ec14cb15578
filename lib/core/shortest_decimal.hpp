// shortest_decimal — a double as the shortest decimal that reads back as the same double, with the
// bytes of std::to_chars(first, last, value) (the plain form, no format and no precision given).
//
// Input: any double, infinities, NaNs, zeros and subnormals included. Output: its text at `out`,
// no terminating zero; the end of the text is returned. The buffer at `out` must have room for
// kShortestDecimalMaxLength bytes, all of which may be written: the bytes past the returned end are
// scratch. Nothing is allocated and nothing can fail.
//
// The text is the one std::to_chars gives: the fewest significant digits that read back exactly,
// of those the one nearest the value (ties to an even last digit); then fixed or scientific form,
// whichever is shorter, fixed on a tie; scientific as d[.ddd]e±XX with at least two exponent
// digits; a minus sign when the sign bit is set ("-0").
//
// Routing, one rule: a double whose magnitude is in [2^-1022, 2^53) (normal, and small enough that
// a fixed form of it holds only its shortest digits and zeros) has its digits and exponent from
// Dragonbox (libdragonbox) and is laid out here; every other value (zeros, subnormals, infinities,
// NaNs, and magnitudes from 2^53 up, whose fixed form std::to_chars writes with the exact integer's
// digits) is written by std::to_chars itself.
#pragma once

#include <cstddef>

namespace shapemeasure {

// The longest text: "-2.2250738585072014e-308".
inline constexpr std::size_t kShortestDecimalMaxLength = 24;

char* WriteShortestDecimal(char* out, double value);

}  // namespace shapemeasure
