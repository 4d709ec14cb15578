// In-process tests of the point-list front end: which lines are points, how long lines are cut,
// the step check and the angle sweep.
#include "points/pointlist.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "points/pointtool.hpp"

namespace shapemeasure {

namespace {

// The local copy backs the stream, so it has to live until the stream is closed. The stream gets
// exactly text.size() bytes: the string's terminating zero stays out, and a last line without a
// line feed reaches the reader that way.
PointList Read(const std::string& text, int dimension) {
  // fmemopen refuses a zero size, and an empty stream is what it should read then.
  std::string buffer = text.empty() ? std::string(1, '\0') : text;
  std::FILE* stream = fmemopen(buffer.data(), text.empty() ? 1 : text.size(), "r");
  // Takes the one zero byte off the stream, so that the reader starts at the end of the data.
  if (text.empty()) std::fgetc(stream);
  auto list = ReadPointList(stream, dimension);
  std::fclose(stream);
  EXPECT_TRUE(list.ok());
  return std::move(list).value();
}

// Turns the columns into one row per point, in list order, so that a single comparison covers
// count, order and values. z is indexed only in 3D, and the row length shows the dimension the
// list reports.
std::vector<std::vector<double>> Points(const PointList& list) {
  std::vector<std::vector<double>> points;
  for (std::size_t k = 0; k < list.size(); ++k) {
    if (list.dimension == 3)
      points.push_back({list.x[k], list.y[k], list.z[k]});
    else
      points.push_back({list.x[k], list.y[k]});
  }
  return points;
}

// The name becomes part of the test's name, so it must be unique in the table and free of blanks
// and punctuation. An empty points means that every line of the input is skipped.
struct LineCase {
  const char* name;
  int dimension;
  std::string input;
  std::vector<std::vector<double>> points;
};

// Found by GoogleTest through the namespace of LineCase; failure messages then show the case's
// name.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class LineRules : public testing::TestWithParam<LineCase> {};

// Exact comparison works because every expected coordinate in the table is a value that a double
// holds exactly.
TEST_P(LineRules, AcceptsExactlyTheLinesWithTheDimensionsCount) {
  const LineCase& c = GetParam();
  EXPECT_EQ(Points(Read(c.input, c.dimension)), c.points);
}

const std::string k1023Blanks(1023, ' ');

// The piece cases count characters. "1 2 3" and 1018 blanks fill 1023, so the 7 is judged alone
// and skipped. 1020 blanks and "1 2" also fill 1023, which cuts 23 in two: the first piece gives
// (1, 2), and the rest, "3 4 5", has one number too many for 2D. With 1019 blanks the line feed
// itself is character 1023, and "3 4" starts afresh.
INSTANTIATE_TEST_SUITE_P(
    Table, LineRules,
    testing::Values(
        LineCase{"ThreeNumbers", 3, "1.5 2 -3\n", {{1.5, 2, -3}}},
        LineCase{"TrailingWordIgnored", 3, "1 2 3 apples\n", {{1, 2, 3}}},
        LineCase{"LeadingBlanksAndTabs", 3, " \t 1\t2\t3\n", {{1, 2, 3}}},
        LineCase{"FourNumbersSkipped", 3, "1 2 3 4\n", {}},
        LineCase{"TwoNumbersSkipped", 3, "1 2\n", {}},
        LineCase{"CommasStopTheScan", 3, "1,2,3\n", {}},
        LineCase{"WordFirstSkipped", 3, "p 1 2 3\n", {}},
        LineCase{"BlankAndEmptyLinesSkipped", 3, "\n   \n\t\n", {}},
        LineCase{"LastLineWithoutLineFeed", 3, "1 2 3\n4 5 6", {{1, 2, 3}, {4, 5, 6}}},
        LineCase{"CrLfLikeLf", 3, "1 2 3\r\n4 5 6\r\n", {{1, 2, 3}, {4, 5, 6}}},
        LineCase{"ExponentsAndSigns", 3, "+1e2 -2.5E-1 .5\n", {{100, -0.25, 0.5}}},
        LineCase{
            "InputOrderKept", 3, "3 3 3\nx\n1 1 1\n2 2 2\n", {{3, 3, 3}, {1, 1, 1}, {2, 2, 2}}},
        LineCase{"TwoDTwoNumbers", 2, "7 -8\n", {{7, -8}}},
        LineCase{"TwoDThreeNumbersSkipped", 2, "1 2 3\n", {}},
        LineCase{"TwoDOneNumberSkipped", 2, "5\n", {}},
        LineCase{"TwoDCountLineOfAMeshListingIsAPoint", 2, "8\t12\n", {{8, 12}}},
        LineCase{"TwoDCrLf", 2, "1 2\r\n", {{1, 2}}},
        // A line is read in pieces of at most 1023 characters, each piece judged on its own.
        LineCase{"PointInSecondPiece", 3, k1023Blanks + "4 5 6\n", {{4, 5, 6}}},
        LineCase{"ExtraNumberCutOffIntoNextPiece",
                 3,
                 "1 2 3" + std::string(1018, ' ') + "7\n",
                 {{1, 2, 3}}},
        LineCase{"NumberSplitAcrossPieces", 2, std::string(1020, ' ') + "1 23 4 5\n", {{1, 2}}},
        LineCase{"FullPieceThenLineFeed",
                 2,
                 std::string(1019, ' ') + "1 2\n" + "3 4\n",
                 {{1, 2}, {3, 4}}}),
    [](const testing::TestParamInfo<LineCase>& row) { return row.param.name; });

TEST(ReadPointList, EmptyInputGivesNoPoints) {
  EXPECT_TRUE(Read("", 3).empty());
  EXPECT_TRUE(Read("", 2).empty());
}

// Overflow and NaN still count as scanned numbers, so the line stays a point. NaN needs isnan
// because it compares unequal to itself.
TEST(ReadPointList, KeepsNonFiniteValuesAsScanned) {
  const PointList list = Read("nan -inf 1e999\n", 3);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(std::isnan(list.x[0]));
  EXPECT_EQ(list.y[0], -std::numeric_limits<double>::infinity());
  EXPECT_EQ(list.z[0], std::numeric_limits<double>::infinity());
}

TEST(ReadPointList, MissingFileFails) {
  auto list = ReadPointList("/nonexistent-dir/points.txt", 3);
  ASSERT_FALSE(list.ok());
  EXPECT_EQ(list.failure().message(), "file not found.\n");
}

// The text is in degrees, while bound and radians are in radians. In refused rows radians is 0 and
// is not compared.
struct StepCase {
  const char* name;
  const char* text;
  double bound;
  bool accepted;
  double radians;
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class AngleStep : public testing::TestWithParam<StepCase> {};

// Acceptance is asserted first, so that only the matching one of value and failure is read. The
// radians must match to the last bit, as the product of the degrees and kRadiansPerDegree.
TEST_P(AngleStep, ConvertsLikeAtofAndRefusesStepsThatCannotAdvance) {
  const StepCase& c = GetParam();
  auto step = ParseAngleStep(c.text, c.bound);
  ASSERT_EQ(step.ok(), c.accepted) << c.text;
  if (c.accepted)
    EXPECT_EQ(step.value(), c.radians) << c.text;
  else
    EXPECT_EQ(step.failure().message(), "bad step of angle in degree.\n");
}

constexpr double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Table, AngleStep,
    testing::Values(
        StepCase{"OneDegree", "1", kTwoPi, true, kRadiansPerDegree},
        StepCase{"TrailingLetters", "2.5deg", kTwoPi, true, 2.5 * kRadiansPerDegree},
        StepCase{"LeadingBlanks", "  90", kPi, true, 90 * kRadiansPerDegree},
        StepCase{"Hexadecimal", "0x10", kPi, true, 16 * kRadiansPerDegree},
        StepCase{"Infinity", "inf", kTwoPi, true, kInf}, StepCase{"Zero", "0", kTwoPi, false, 0},
        StepCase{"Negative", "-1", kTwoPi, false, 0}, StepCase{"Word", "abc", kTwoPi, false, 0},
        StepCase{"Empty", "", kTwoPi, false, 0}, StepCase{"NotANumber", "nan", kTwoPi, false, 0},
        StepCase{"FarTooSmall", "1e-300", kTwoPi, false, 0},
        // 2e-14 degrees is about 3.5e-16 radians: less than half the spacing of
        // doubles just below 2π (so the sweep would stall), more than half of it
        // just below π.
        StepCase{"StallsBelowTwoPi", "2e-14", kTwoPi, false, 0},
        StepCase{"AdvancesBelowPi", "2e-14", kPi, true, 2e-14 * kRadiansPerDegree},
        StepCase{"AdvancesBelowTwoPi", "1e-13", kTwoPi, true, 1e-13 * kRadiansPerDegree}),
    [](const testing::TestParamInfo<StepCase>& row) { return std::string(row.param.name); });

// Collects the angles in the order they are visited, starting with 0.
std::vector<double> Sweep(double step, double bound) {
  std::vector<double> angles;
  SweepAngles(step, bound, [&](double angle) { angles.push_back(angle); });
  return angles;
}

// The 361 angles are 0 and 360 additions of the step. Rounding errors add up to leave the last sum
// about 5e-14 below 2π, so it is still visited; computing each angle by one multiplication could
// change both the count and the last value.
TEST(SweepAngles, DefaultStepVisitsAccumulatedAnglesJustBelowTheBound) {
  const auto full = Sweep(kRadiansPerDegree, kTwoPi);
  ASSERT_EQ(full.size(), 361u);
  EXPECT_EQ(full.back(), 6.28318530717954);
  const auto half = Sweep(kRadiansPerDegree, kPi);
  ASSERT_EQ(half.size(), 181u);
  EXPECT_EQ(half.back(), 3.1415926535897825);
  EXPECT_EQ(half.front(), 0.0);
}

// The bound is excluded: steps of 90 degrees below π give 0 and 90, since the next sum reaches π.
// An infinite step leaves just the starting 0.
TEST(SweepAngles, LargeStepsVisitFewAngles) {
  EXPECT_EQ(Sweep(90 * kRadiansPerDegree, kPi), (std::vector<double>{0, 90 * kRadiansPerDegree}));
  EXPECT_EQ(Sweep(180 * kRadiansPerDegree, kPi).size(), 1u);
  EXPECT_EQ(Sweep(360 * kRadiansPerDegree, kTwoPi).size(), 1u);
  EXPECT_EQ(Sweep(kInf, kTwoPi).size(), 1u);
}

}  // namespace

}  // namespace shapemeasure
