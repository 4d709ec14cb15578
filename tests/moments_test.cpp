// Label moments: the worked examples, in-process on small label images.
#include "moments.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "support/test_image.hpp"

namespace {

TestImage Image(std::int32_t width, std::int32_t height, std::vector<std::uint16_t> samples) {
  TestImage image;
  image.width = width;
  image.height = height;
  image.samples = std::move(samples);
  return image;
}

// The line labelmoments prints for one label.
std::string Line(const TestImage& image, double unitX, double unitY, std::uint16_t label) {
  static SumTable sum;
  AccumulateLabelSums(image, unitX, unitY, sum);
  const LabelMoments m = ComputeLabelMoments(sum[label], unitX, unitY);
  char text[256];
  std::snprintf(text, sizeof text, "%u\t%llu\t%lg\t%lg\t%lg\t%lg\t%lg", unsigned{label},
                static_cast<unsigned long long>(sum[label].n), m.mx, m.my, m.orientation,
                m.firstSpread, m.secondSpread);
  return text;
}

struct MomentCase {
  const char* name;
  TestImage image;
  double unitX, unitY;
  std::uint16_t label;
  std::string line;
};

void PrintTo(const MomentCase& c, std::ostream* os) { *os << c.name; }

class MomentExamples : public testing::TestWithParam<MomentCase> {};

TEST_P(MomentExamples, PrintTheExpectedFields) {
  const MomentCase& c = GetParam();
  EXPECT_EQ(Line(c.image, c.unitX, c.unitY, c.label), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MomentExamples,
    testing::Values(
        // Equal spreads: the orientation is the doubled angle's own value, 0.
        MomentCase{"OnePixel", Image(1, 1, {0}), 1, 1, 0, "0\t1\t0.5\t0.5\t0\t0.57735\t0.57735"},
        // Stretched along x: the minor axis points along y, 90 degrees.
        MomentCase{"TwoPixelsInARow", Image(2, 1, {1, 1}), 1, 1, 1,
                   "1\t2\t1\t0.5\t90\t0.57735\t1.1547"},
        MomentCase{"OneWidePixel", Image(1, 1, {0}), 2, 1, 0, "0\t1\t1\t0.5\t90\t0.57735\t1.1547"},
        MomentCase{"Diagonal", Image(2, 2, {1, 0, 0, 1}), 1, 1, 1,
                   "1\t2\t1\t1\t135\t0.57735\t1.52753"},
        // Stretched along y: the minor axis along x, so 0 or a rounding residue next to it.
        MomentCase{"TwoPixelsInAColumn", Image(1, 2, {3, 3}), 1, 1, 3,
                   "3\t2\t0.5\t1\t0\t0.57735\t1.1547"}),
    [](const testing::TestParamInfo<MomentCase>& row) { return row.param.name; });

TEST(LabelSums, CoordinatesGrowByRepeatedAddition) {
  // With a unit of 0.1 the accumulated x of column 3 (0.05 + 0.1 + 0.1 + 0.1) differs from the
  // closed form (3 + ½) × 0.1 in the last bit, and the sums must carry the accumulated value.
  const TestImage image = Image(4, 1, {0, 0, 0, 1});
  static SumTable sum;
  AccumulateLabelSums(image, 0.1, 0.1, sum);
  const double accumulated = 0.5 * 0.1 + 0.1 + 0.1 + 0.1;
  ASSERT_NE(accumulated, 3.5 * 0.1);
  EXPECT_EQ(sum[1].sx, accumulated);
  EXPECT_EQ(sum[1].sxx, accumulated * accumulated);
  EXPECT_EQ(sum[1].n, 1u);
}

}  // namespace
