// End-to-end tests of meshaxes and contouraxes, the tools that take their axes from farthest
// pairs: command line, input, exact output bytes, exit status. The expected numbers were checked
// against an independent implementation of the pair searches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tool_table.hpp"

namespace shapemeasure {

namespace {

using Case = ToolCase;

class DiameterTools : public testing::TestWithParam<Case> {};

TEST_P(DiameterTools, PrintExactlyTheExpectedBytes) { ExpectExactRun(GetParam()); }

std::vector<Case> CommandLineCases() {
  std::vector<Case> cases;
  for (const auto& [tool, point] : {std::pair<std::string, std::string>{"meshaxes", "1 2 3\n"},
                                    std::pair<std::string, std::string>{"contouraxes", "1 2\n"}}) {
    const std::string usage = "usage : " + tool + " file\n";
    cases.push_back({"NoArguments", tool, {}, point, "", usage, 1});
    // No step is taken, not even a valid one.
    cases.push_back({"StepArgument", tool, {"-", "1"}, point, "", usage, 1});
    cases.push_back({"MissingFile", tool, {"@missing"}, point, "", "file not found.\n", 1});
    cases.push_back({"NoPoint", tool, {"-"}, "# nothing\n1 2 3 4\n", "", "no point found.\n", 1});
  }
  return cases;
}

// No two points farther apart than 0: no axes, a box or rectangle shrunk to the first point as it
// was read.
std::vector<Case> CollapsedCases() {
  std::vector<Case> cases;
  const auto add = [&](const char* name, const std::string& tool, std::vector<std::string> args,
                       const std::string& input, const std::string& corner) {
    const int dimension = tool == "meshaxes" ? 3 : 2;
    cases.push_back(Succeeds(name, tool, args, input, CollapsedOutput(dimension, corner)));
  };
  add("SinglePoint", "meshaxes", {"-"}, "1.5 -2 3\n", "1.5\t-2\t3\n");
  add("CoincidentPoints", "meshaxes", {"@input"}, "-0 1 2\n0 1 2\n0 1 2\n", "-0\t1\t2\n");
  add("NoComparableDistance", "meshaxes", {"-"}, "nan 1 2\n3 4 5\n", "nan\t1\t2\n");
  add("SinglePoint", "contouraxes", {"-"}, "1.5 -2\n", "1.5\t-2\n");
  add("CoincidentPoints", "contouraxes", {"-x"}, "-0 5\r\n0 5\r\n", "-0\t5\n");
  return cases;
}

std::vector<Case> MeshaxesCases() {
  std::vector<Case> cases;
  // Lines 2 to 5 at the second point, lines 6 to 9 at the first.
  cases.push_back(
      Succeeds("TwoPoints", "meshaxes", {"-"}, "1 2 3\n4 6 3\n",
               "0\t9.99201e-16\t5\n" + Repeat("4\t6\t3\n", 4) + Repeat("1\t2\t3\n", 4)));
  // No pair reaches across the line: the second pair falls back to the first.
  cases.push_back(Succeeds("CollinearPoints", "meshaxes", {"-"}, "0 0 0\n1 1 1\n2 2 2\n5 5 5\n",
                           "0\t1.33083e-16\t8.66025\n" + Repeat("5\t5\t5\n", 4) +
                               "4.31521e-17\t-4.31521e-17\t-3.05107e-33\n"
                               "4.31521e-17\t-4.31521e-17\t-3.05107e-33\n"
                               "1.37256e-16\t-1.37256e-16\t-9.70468e-33\n"
                               "1.37256e-16\t-1.37256e-16\t-9.70468e-33\n"));
  // Four space diagonals of equal length: the first in pair order, (0, 7), is the diameter.
  cases.push_back(Succeeds("BoxCornersTie", "meshaxes", {"-"},
                           "0 0 0\n4 0 0\n0 2 0\n4 2 0\n0 0 1\n4 0 1\n0 2 1\n4 2 1\n",
                           "1.78885\t3.9036\t4.58258\n4.95238\t0.87619\t-0.561905\n"
                           "4.95238\t0.0761905\t1.0381\n3.04762\t3.12381\t2.5619\n"
                           "3.04762\t3.92381\t0.961905\n0.952381\t-1.12381\t-1.5619\n"
                           "0.952381\t-1.92381\t0.0380952\n-0.952381\t1.12381\t1.5619\n"
                           "-0.952381\t1.92381\t-0.0380952\n"));
  // A mesh listing: the count line and the face lines are skipped, the vertex lines are points.
  cases.push_back(
      Succeeds("MeshListing", "meshaxes", {"-"},
               "4\t2\n1.000000\t0.000000\t0.000000\n0.000000\t1.000000\t0.000000\n"
               "0.000000\t0.000000\t1.000000\n2.000000\t2.000000\t2.000000\n"
               "0\t1\t2\t255\t0\t0\n1\t2\t3\t0\t255\t0\n",
               "1.17851\t1.41421\t3\n0.888889\t2.77778\t1.77778\n2\t2.5\t1.5\n2\t1.5\t2.5\n"
               "0.888889\t1.77778\t2.77778\n-0.111111\t0.777778\t-0.222222\n1\t0.5\t-0.5\n"
               "1\t-0.5\t0.5\n-0.111111\t-0.222222\t0.777778\n"));
  // The infinite coordinate makes γ NaN (∞·0, which this processor makes -NaN), so d2 and d3 are
  // -NaN. Along d3 the first point's d·P = dx·x + dy·y + dz·z, direction first, is d3's -NaN, not
  // the +NaN of its x.
  cases.push_back(Succeeds("NaNAxisTakesTheDirectionsNaN", "meshaxes", {"-"},
                           "NaN -1 -nan\ninfinity 0x1p3 -2\n0x1p3 -3 5\n",
                           "-nan\t-nan\tinf\n" + Repeat("-nan\t-nan\t-nan\n", 8)));
  return cases;
}

std::vector<Case> ContouraxesCases() {
  std::vector<Case> cases;
  // A rectangle of width 0 whose corners coincide in pairs.
  cases.push_back(
      {"TwoPoints", "contouraxes", {"-"}, "0 0\n4 0\n", "0\t4\n4\t0\n4\t0\n0\t0\n0\t0\n", "", 0});
  cases.push_back(Succeeds("CollinearPoints", "contouraxes", {"-"}, "0 0\n1 1\n3 3\n2 2\n",
                           "0\t4.24264\n3\t3\n3\t3\n0\t0\n0\t0\n"));
  // Equal diagonals: the first and third point win over the second and fourth, visited later;
  // listed from another corner, the other diagonal is first and the corners turn with it.
  cases.push_back(Succeeds("UnitSquareDiagonals", "contouraxes", {"-"}, "0 0\n1 0\n1 1\n0 1\n",
                           "1.41421\t1.41421\n1.5\t0.5\n0.5\t1.5\n-0.5\t0.5\n0.5\t-0.5\n"));
  cases.push_back(Succeeds("UnitSquareOtherDiagonal", "contouraxes", {"-"}, "1 0\n1 1\n0 1\n0 0\n",
                           "1.41421\t1.41421\n0.5\t1.5\n-0.5\t0.5\n0.5\t-0.5\n1.5\t0.5\n"));
  // A hull listing: its count line (one number) is skipped.
  cases.push_back(
      Succeeds("HullListing", "contouraxes", {"@input"}, "4\n0\t0\n3\t0\n3\t2\n0\t2\n",
               "3.3282\t3.60555\n3.92308\t0.615385\n2.07692\t3.38462\n-0.923077\t1.38462\n"
               "0.923077\t-1.38462\n"));
  cases.push_back(
      Succeeds("Parallelogram", "contouraxes", {"-"}, "0 0\n10 0\n12 3\n2 3\n",
               "4.85071\t12.3693\n12.5882\t0.647059\n11.4118\t5.35294\n-0.588235\t2.35294\n"
               "0.588235\t-2.35294\n"));
  return cases;
}

INSTANTIATE_TEST_SUITE_P(CommandLine, DiameterTools, testing::ValuesIn(CommandLineCases()),
                         ToolCaseName);
INSTANTIATE_TEST_SUITE_P(Collapsed, DiameterTools, testing::ValuesIn(CollapsedCases()),
                         ToolCaseName);
INSTANTIATE_TEST_SUITE_P(Meshaxes, DiameterTools, testing::ValuesIn(MeshaxesCases()), ToolCaseName);
INSTANTIATE_TEST_SUITE_P(Contouraxes, DiameterTools, testing::ValuesIn(ContouraxesCases()),
                         ToolCaseName);

TEST(DiameterTools, LostOutputIsAWriteError) {
  ExpectLostOutputIsAWriteError("meshaxes", "1 2 3\n4 5 6\n");
  ExpectLostOutputIsAWriteError("contouraxes", "1 2\n4 5\n");
}

}  // namespace

}  // namespace shapemeasure
