// Label moments: the worked examples, in-process on small label images.
#include "labels/moments.hpp"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "support/test_image.hpp"

namespace shapemeasure {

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

// The output line is printf's, byte for byte, for every kind of double %lg meets: random bit
// patterns (NaNs, infinities and subnormals among them), values at the edges of %g's switch to
// exponents and of its rounding, and the largest labels and counts.
TEST(LabelLine, IsPrintfsLineByteForByte) {
  std::mt19937_64 random(20261218);
  const double edges[] = {0.0,       -0.0,      1e-5,     9.999995e-5, 0.0001, 999999.5,
                          9999995,   123456,    1234565,  0.1,         1e300,  5e-324,
                          -1.5e-310, -INFINITY, INFINITY, NAN,         -NAN,   std::sqrt(-1.0)};
  const std::uint64_t counts[] = {0, 1, 65535, 4294967295u, 18446744073709551615u};
  for (int trial = 0; trial < 200000; ++trial) {
    double values[5];
    for (double& value : values) {
      if (random() % 4 == 0) {
        value = edges[random() % std::size(edges)];
      } else {
        const std::uint64_t bits = random();
        std::memcpy(&value, &bits, sizeof value);
      }
    }
    const std::uint64_t label = counts[random() % std::size(counts)] - (random() % 2);
    const std::uint64_t n = random() % 2 == 0 ? random() : counts[random() % std::size(counts)];
    const LabelMoments m{values[0], values[1], values[2], values[3], values[4]};
    char expected[256];
    const int length = std::snprintf(expected, sizeof expected,
                                     "%" PRIu64 "\t%" PRIu64 "\t%lg\t%lg\t%lg\t%lg\t%lg\n", label,
                                     n, m.mx, m.my, m.orientation, m.firstSpread, m.secondSpread);
    char line[kLabelLineBytes];
    ASSERT_EQ(std::string(line, FormatLabelLine(line, label, n, m)),
              std::string(expected, static_cast<std::size_t>(length)));
  }
}

}  // namespace

}  // namespace shapemeasure
