// The range list: the grammar, the limit, and what each item selects, in both forms.
#include "image/rl.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace shapemeasure {

namespace {

// The selected values, or {-1} when the list is refused.
std::vector<int> Selected(const std::string& text, std::uint32_t limit) {
  // One entry longer than the limit because the limit itself can be selected. The fill of 7 is
  // neither 0 nor 1, so an entry the call leaves unwritten fails the flag check below. Widening
  // before adding 1 keeps the size from wrapping in 32 bits.
  std::vector<std::uint8_t> table(std::size_t{limit} + 1, 7);
  const Status status = RangeList(text, limit, table);
  if (!status) {
    EXPECT_EQ(status.failure().message(), "bad range list.\n");
    // No selected value can be negative, so this stays distinct from an accepted list that selects
    // nothing, which returns an empty vector.
    return {-1};
  }
  std::vector<int> values;
  for (std::size_t v = 0; v < table.size(); ++v) {
    EXPECT_LE(table[v], 1) << "flag of " << v;
    if (table[v]) values.push_back(static_cast<int>(v));
  }
  return values;
}

// The values of the ranges form, each range checked to be sorted, merged and within the limit; or
// {-1} when the list is refused.
std::vector<int> RangedValues(const std::string& text, std::uint64_t limit) {
  const auto ranges = RangeListRanges(text, limit);
  if (!ranges) {
    EXPECT_EQ(ranges.failure().message(), "bad range list.\n");
    return {-1};
  }
  std::vector<int> values;
  for (std::size_t k = 0; k < ranges->size(); ++k) {
    const ValueRange& r = ranges.value()[k];
    EXPECT_LE(r.from, r.to);
    EXPECT_LE(r.to, limit);
    if (k > 0) {
      // Strictly more than one past the previous end, so ranges that merely touch fail too: after
      // 1-3, a range starting at 4 gives 4 > 4. The same check rejects ranges out of order.
      EXPECT_GT(r.from, ranges.value()[k - 1].to + 1) << "not merged: " << text;
    }
    // Expanding needs a small limit: values are narrowed to int, and an end of 2^64-1 would keep
    // the condition true for every v. WideLimits therefore compares the ranges themselves.
    for (std::uint64_t v = r.from; v <= r.to; ++v) values.push_back(static_cast<int>(v));
  }
  return values;
}

// Both ends are included: Span(7, 10) is 7, 8, 9, 10.
std::vector<int> Span(int from, int to) {
  std::vector<int> values;
  for (int v = from; v <= to; ++v) values.push_back(v);
  return values;
}

// The name becomes part of the test's name, so it must be unique in the table and use only
// characters GoogleTest accepts there.
struct ListCase {
  const char* name;
  std::string text;
  std::vector<int> selected;  // {-1}: refused
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ListCase.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class RangeListAtTen : public testing::TestWithParam<ListCase> {};

TEST_P(RangeListAtTen, SelectsExactlyTheNamedValues) {
  EXPECT_EQ(Selected(GetParam().text, 10), GetParam().selected) << '"' << GetParam().text << '"';
  // Both forms are held to the same expected values, so they must also agree on what is refused.
  EXPECT_EQ(RangedValues(GetParam().text, 10), GetParam().selected)
      << "ranges of \"" << GetParam().text << '"';
}

const std::vector<int> kRefused{-1};

// In OverlapsAndNeighbours, 6-8 and 7-9 overlap into 6-9, while 0, 1-2, 3 and 4 touch and join
// into 0-4. Only 5 is missing, so the ranges form must give exactly two ranges.
INSTANTIATE_TEST_SUITE_P(
    Table, RangeListAtTen,
    testing::Values(
        ListCase{"Empty", "", {}}, ListCase{"LoneComma", ",", {}},
        ListCase{"EmptyItems", ",,3,,", {3}}, ListCase{"ValueAndRange", "3,5-7", {3, 5, 6, 7}},
        ListCase{"OpenStart", "-3", Span(0, 3)}, ListCase{"OpenEnd", "7-", Span(7, 10)},
        ListCase{"OpenEndBeforeComma", "3-,", Span(3, 10)}, ListCase{"LoneDash", "-", Span(0, 10)},
        ListCase{"LoneDashAmongValues", "1,-,2", Span(0, 10)}, ListCase{"RangeOfOne", "5-5", {5}},
        ListCase{"LeadingZeros", "007", {7}}, ListCase{"Limit", "10", {10}},
        ListCase{"RepeatsAndAnyOrder", "9,2-3,2", {2, 3, 9}},
        ListCase{"OverlapsAndNeighbours", "6-8,0,1-2,4,3,7-9", {0, 1, 2, 3, 4, 6, 7, 8, 9}},
        ListCase{"OpenStartAtZero", "-0", {0}}, ListCase{"AboveLimit", "11", kRefused},
        ListCase{"RangeAboveLimit", "1-11", kRefused}, ListCase{"Reversed", "7-5", kRefused},
        ListCase{"TwoDashes", "1-2-3", kRefused}, ListCase{"DoubleDash", "--1", kRefused},
        ListCase{"OpenStartThenEnd", "-3-5", kRefused},
        ListCase{"BlankBeforeComma", "1 ,2", kRefused}, ListCase{"LeadingBlank", " 1", kRefused},
        ListCase{"PlusSign", "+1", kRefused}, ListCase{"LetterAsEnd", "1-x", kRefused},
        ListCase{"TrailingLetter", "3a", kRefused}, ListCase{"NonAscii", "\xc3\xa9", kRefused},
        // Compared after every digit: a long run can never wrap round to a small value.
        ListCase{"PastSixtyFourBits", "18446744073709551623", kRefused},
        ListCase{"LongRunOfZeros", "0000000000000000000000000000000000000000005", {5}}),
    [](const testing::TestParamInfo<ListCase>& row) { return std::string(row.param.name); });

TEST(RangeList, FullSixteenBitLimit) {
  EXPECT_EQ(Selected("65535", 65535), std::vector<int>{65535});
  EXPECT_EQ(Selected("0-65535", 65535), Span(0, 65535));
  EXPECT_EQ(Selected("65530-", 65535), Span(65530, 65535));
  // The first value that needs a 17th bit; cut to 16 bits it would become 0 and be accepted.
  EXPECT_EQ(Selected("65536", 65535), kRefused);
  EXPECT_EQ(Selected("1-65536", 65535), kRefused);
}

// The ranges form at the limits of 32- and 64-bit labels: every value up to the limit, one past it
// refused, digit runs that would wrap round 2^64 refused too.
TEST(RangeListRanges, WideLimits) {
  constexpr std::uint64_t k32 = 4294967295u, k64 = 18446744073709551615u;
  // An accepted list without ranges cannot be a row here, since empty means refused; it is checked
  // after the loop. Wrapped values could look valid: 18446744073709551620 is 2^64 + 4 and would
  // become 4. In "-,5" the first range ends at 2^64-1, where adding one to test for a neighbour
  // gives 0.
  const struct {
    std::string text;
    std::uint64_t limit;
    std::vector<ValueRange> ranges;  // empty: refused
  } kCases[] = {
      {"4294967295", k32, {{k32, k32}}},
      {"4294967290-", k32, {{4294967290u, k32}}},
      {"-", k32, {{0, k32}}},
      {"4294967296", k32, {}},
      {"0-4294967296", k32, {}},
      {"18446744073709551615", k64, {{k64, k64}}},
      {"18446744073709551614-", k64, {{k64 - 1, k64}}},
      {"1-,0", k64, {{0, k64}}},
      {"-,5", k64, {{0, k64}}},
      {"18446744073709551615,0-18446744073709551614", k64, {{0, k64}}},
      {"65536,70000-80000,65537", k64, {{65536, 65537}, {70000, 80000}}},
      {"18446744073709551616", k64, {}},
      {"18446744073709551620", k64, {}},
      {"99999999999999999999", k64, {}},
      {"184467440737095516150", k64, {}},
      {"1-18446744073709551616", k64, {}},
  };
  for (const auto& c : kCases) {
    const auto ranges = RangeListRanges(c.text, c.limit);
    if (c.ranges.empty()) {
      // The outcome is asserted before the message or the ranges are read; a failed assertion ends
      // the whole test, leaving later rows unrun.
      ASSERT_FALSE(ranges.ok()) << c.text;
      EXPECT_EQ(ranges.failure().message(), "bad range list.\n") << c.text;
    } else {
      ASSERT_TRUE(ranges.ok()) << c.text;
      EXPECT_EQ(ranges.value(), c.ranges) << c.text;
    }
  }
  const auto empty = RangeListRanges(",,", k64);
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
}

TEST(RangeList, ClearsTheWholeTableFirst) {
  // Starting from all ones, any entry not cleared would pass for a selected value.
  std::vector<std::uint8_t> table(11, 1);
  ASSERT_TRUE(RangeList("4", 10, table).ok());
  EXPECT_EQ(table, (std::vector<std::uint8_t>{0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
}

}  // namespace

}  // namespace shapemeasure
