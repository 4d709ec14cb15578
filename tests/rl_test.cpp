// The range list: the grammar, the limit, and what each item selects.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rl.hpp"

namespace {

// The selected values, or {-1} when the list is refused.
std::vector<int> Selected(const std::string& text, std::uint32_t limit) {
  std::vector<std::uint8_t> table(std::size_t{limit} + 1, 7);
  const Status status = RangeList(text, limit, table);
  if (!status) {
    EXPECT_EQ(status.failure().message, "bad range list.\n");
    return {-1};
  }
  std::vector<int> values;
  for (std::size_t v = 0; v < table.size(); ++v) {
    EXPECT_LE(table[v], 1) << "flag of " << v;
    if (table[v]) values.push_back(static_cast<int>(v));
  }
  return values;
}

std::vector<int> Span(int from, int to) {
  std::vector<int> values;
  for (int v = from; v <= to; ++v) values.push_back(v);
  return values;
}

struct ListCase {
  std::string text;
  std::vector<int> selected;  // {-1}: refused
};

class RangeListAtTen : public testing::TestWithParam<ListCase> {};

TEST_P(RangeListAtTen, SelectsExactlyTheNamedValues) {
  EXPECT_EQ(Selected(GetParam().text, 10), GetParam().selected) << '"' << GetParam().text << '"';
}

const std::vector<int> kRefused{-1};

INSTANTIATE_TEST_SUITE_P(
    Table, RangeListAtTen,
    testing::Values(ListCase{"", {}}, ListCase{",", {}}, ListCase{",,3,,", {3}},
                    ListCase{"3,5-7", {3, 5, 6, 7}}, ListCase{"-3", Span(0, 3)},
                    ListCase{"7-", Span(7, 10)}, ListCase{"3-,", Span(3, 10)},
                    ListCase{"-", Span(0, 10)}, ListCase{"1,-,2", Span(0, 10)},
                    ListCase{"5-5", {5}}, ListCase{"007", {7}}, ListCase{"10", {10}},
                    ListCase{"9,2-3,2", {2, 3, 9}}, ListCase{"-0", {0}},
                    ListCase{"11", kRefused}, ListCase{"1-11", kRefused},
                    ListCase{"7-5", kRefused}, ListCase{"1-2-3", kRefused},
                    ListCase{"--1", kRefused}, ListCase{"-3-5", kRefused},
                    ListCase{"1 ,2", kRefused}, ListCase{" 1", kRefused},
                    ListCase{"+1", kRefused}, ListCase{"1-x", kRefused},
                    ListCase{"3a", kRefused}, ListCase{"\xc3\xa9", kRefused},
                    // Compared after every digit: a long run can never wrap round to a small value.
                    ListCase{"18446744073709551623", kRefused},
                    ListCase{"0000000000000000000000000000000000000000005", {5}}));

TEST(RangeList, FullSixteenBitLimit) {
  EXPECT_EQ(Selected("65535", 65535), std::vector<int>{65535});
  EXPECT_EQ(Selected("0-65535", 65535), Span(0, 65535));
  EXPECT_EQ(Selected("65530-", 65535), Span(65530, 65535));
  EXPECT_EQ(Selected("65536", 65535), kRefused);
  EXPECT_EQ(Selected("1-65536", 65535), kRefused);
}

TEST(RangeList, ClearsTheWholeTableFirst) {
  std::vector<std::uint8_t> table(11, 1);
  ASSERT_TRUE(RangeList("4", 10, table).ok());
  EXPECT_EQ(table, (std::vector<std::uint8_t>{0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
