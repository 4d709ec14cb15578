// End-to-end tests of the six angle-search tools: command line, input, exact output bytes, exit
// status. The expected numbers were checked against an independent implementation of the searches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tool_table.hpp"

namespace shapemeasure {

namespace {

const std::string kMeshTools[] = {"meshaxes_lis", "meshaxes_sil", "meshaxes_lsi", "meshaxes_sli"};
const std::string kContourTools[] = {"contouraxes_sl", "contouraxes_ls"};

// Corners of an axis-parallel box with edges 4, 2 and 1 along x, y and z.
const std::string kBox = "0 0 0\n0 0 1\n0 2 0\n0 2 1\n4 0 0\n4 0 1\n4 2 0\n4 2 1\n";
const std::string kParallelogram = "0 0\n10 0\n12 3\n2 3\n";

using Case = ToolCase;

class AngleSearchTools : public testing::TestWithParam<Case> {};

TEST_P(AngleSearchTools, PrintExactlyTheExpectedBytes) { ExpectExactRun(GetParam()); }

std::vector<Case> CommandLineCases() {
  std::vector<Case> cases;
  const std::string bad = "bad step of angle in degree.\n";
  const auto addCommandLineCases = [&](const std::string& tool, const std::string& point) {
    const std::string usage = "usage : " + tool + " file {step}\n";
    cases.push_back({"NoArguments", tool, {}, point, "", usage, 1});
    cases.push_back({"ThreeArguments", tool, {"-", "1", "x"}, point, "", usage, 1});
    // The step is checked before the file is opened.
    cases.push_back({"ZeroStepBeforeMissingFile", tool, {"@missing", "0"}, point, "", bad, 1});
    cases.push_back({"MissingFile", tool, {"@missing"}, point, "", "file not found.\n", 1});
  };
  for (const auto& tool : kMeshTools) addCommandLineCases(tool, "1 2 3\n");
  for (const auto& tool : kContourTools) addCommandLineCases(tool, "1 2\n");
  for (const char* step : {"-1", "abc", "nan", "1e-300", "-0"})
    cases.push_back({"BadStep", "meshaxes_lis", {"-", step}, "1 2 3\n", "", bad, 1});
  for (const char* step : {"-5", "word", "1e-300"})
    cases.push_back({"BadStep", "contouraxes_ls", {"-", step}, "1 2\n", "", bad, 1});
  // Nothing in the input is a point.
  for (const auto& tool : kMeshTools)
    cases.push_back({"NoPoint", tool, {"-"}, "3\t4\nx y z\n1 2 3 4\n", "", "no point found.\n", 1});
  for (const auto& tool : kContourTools)
    cases.push_back({"NoPoint", tool, {"@input"}, "", "", "no point found.\n", 1});
  return cases;
}

std::vector<Case> ResultCases() {
  std::vector<Case> cases;
  const std::string singleMesh = CollapsedOutput(3, "1.5\t-2\t3\n");
  for (const auto& tool : kMeshTools)
    cases.push_back(Succeeds("SinglePoint", tool, {"-"}, "1.5 -2 3\n", singleMesh));
  // With one step of a full turn or more, each search keeps its first direction: the bounding
  // box, its extents placed by the roles of x (4), y (2) and z (1) in each order.
  const std::string boundingCorners =
      "4\t2\t1\n4\t-0\t1\n-6.12323e-17\t0\t1\n-6.12323e-17\t2\t1\n"
      "4\t2\t0\n4\t0\t0\n1.49976e-32\t0\t-2.44929e-16\n1.49976e-32\t2\t-2.44929e-16\n";
  cases.push_back(
      {"FullTurnStep", "meshaxes_lis", {"-", "360"}, kBox, "2\t4\t1\n" + boundingCorners, "", 0});
  cases.push_back(
      {"FullTurnStep", "meshaxes_sil", {"-", "400"}, kBox, "1\t4\t2\n" + boundingCorners, "", 0});
  cases.push_back(Succeeds("FullTurnStep", "meshaxes_lsi", {"@input", "360"}, kBox,
                           "4\t2\t1\n" + boundingCorners));
  cases.push_back(
      {"FullTurnStep", "meshaxes_sli", {"-", "inf"}, kBox, "1\t2\t4\n" + boundingCorners, "", 0});
  // Default step, one degree.
  cases.push_back(Succeeds("AxisParallelBox", "meshaxes_sil", {"-"}, kBox,
                           "1\t2\t4\n-3.77476e-15\t2\t1\n4\t2\t1\n4\t-5.54953e-17\t1\n"
                           "1.43536e-29\t-7.60501e-15\t1\n-3.80064e-15\t2\t8.69513e-32\n"
                           "4\t2\t-1.03512e-16\n4\t6.31089e-30\t-2.14502e-16\n"
                           "-2.58779e-17\t-7.54952e-15\t-1.10991e-16\n"));
  // The long axis follows the space diagonal, slightly shorter than √21 off the grid.
  cases.push_back(
      Succeeds("AxisParallelBox", "meshaxes_lis", {"-"}, kBox,
               "1.80773\t3.92624\t4.58234\n3.0163\t3.118\t2.59797\n3.0135\t3.94179\t0.988849\n"
               "4.96195\t0.909017\t-0.567168\n4.96475\t0.0852295\t1.04195\n"
               "-0.961952\t1.09098\t1.56717\n-0.964754\t1.91477\t-0.0419531\n"
               "0.9837\t-1.118\t-1.59797\n0.986503\t-1.94179\t0.0111507\n"));
  cases.push_back(
      {"AxisParallelBox",
       "meshaxes_lsi",
       {"-", "1"},
       kBox,
       "1.80773\t3.92624\t4.58234\n3.0135\t3.94179\t0.988849\n"
       "4.96195\t0.909017\t-0.567168\n4.96475\t0.0852295\t1.04195\n3.0163\t3.118\t2.59797\n"
       "-0.964754\t1.91477\t-0.0419531\n0.9837\t-1.118\t-1.59797\n"
       "0.986503\t-1.94179\t0.0111507\n-0.961952\t1.09098\t1.56717\n",
       "",
       0});
  cases.push_back(
      Succeeds("AxisParallelBox", "meshaxes_sli", {"-"}, kBox,
               "1\t3.59798\t4.47201\n3.17557\t3.61803\t1\n4.80902\t0.412215\t1\n"
               "0.824429\t-1.61803\t1\n-0.809017\t1.58779\t1\n3.17557\t3.61803\t7.61624e-18\n"
               "4.80902\t0.412215\t-2.12562e-16\n0.824429\t-1.61803\t-2.22119e-16\n"
               "-0.809017\t1.58779\t-1.94034e-18\n"));
  // Any argument starting with '-' reads standard input; a file gives the same result.
  for (const char* arg : {"-", "-anything", "@input"})
    cases.push_back(Succeeds("SinglePointInput", "contouraxes_sl", {arg}, "1.5 -2\n",
                             "0\t0\n1.5\t-2\n1.5\t-2\n1.5\t-2\n1.5\t-2\n"));
  cases.push_back(Succeeds("SinglePoint", "contouraxes_ls", {"-", "90"}, "1.5 -2\r\n",
                           "0\t0\n1.5\t-2\n1.5\t-2\n1.5\t-2\n1.5\t-2\n"));
  // A half-turn step tries θ = 0 only: the axis-aligned bounding box.
  for (const auto& tool : kContourTools)
    cases.push_back(Succeeds("HalfTurnStep", tool, {"-", "180"}, "1 2\n3 5\n-1 4\n0.5 0.5\n",
                             "4\t4.5\n-1\t0.5\n3\t0.5\n3\t5\n-1\t5\n"));
  // The two orders keep different directions.
  cases.push_back(
      Succeeds("Parallelogram", "contouraxes_sl", {"-"}, kParallelogram,
               "3\t12\n12\t3.43025e-15\n12\t3\n-5.14537e-15\t3\n2.94165e-29\t-1.71512e-14\n"));
  cases.push_back(
      Succeeds("Parallelogram", "contouraxes_ls", {"-"}, kParallelogram,
               "4.84626\t12.3693\n12.5872\t0.64505\n11.4147\t5.34736\n-0.587155\t2.35495\n"
               "0.585262\t-2.34736\n"));
  // Line ends, and lines that are not points, do not change the result.
  cases.push_back(
      Succeeds("CrLfAndNoise", "contouraxes_ls", {"-"},
               "# outline\r\n4\r\n0 0\r\n10 0\r\n12 3 extra words\r\n2 3\r\n",
               "4.84626\t12.3693\n12.5872\t0.64505\n11.4147\t5.34736\n-0.587155\t2.35495\n"
               "0.585262\t-2.34736\n"));
  return cases;
}

INSTANTIATE_TEST_SUITE_P(CommandLine, AngleSearchTools, testing::ValuesIn(CommandLineCases()),
                         ToolCaseName);
INSTANTIATE_TEST_SUITE_P(Results, AngleSearchTools, testing::ValuesIn(ResultCases()), ToolCaseName);

TEST(AngleSearchTools, LostOutputIsAWriteError) {
  for (const std::string tool :
       {"meshaxes_lis", "meshaxes_sli", "contouraxes_sl", "contouraxes_ls"})
    ExpectLostOutputIsAWriteError(tool, tool[0] == 'm' ? "1 2 3\n" : "1 2\n");
}

}  // namespace

}  // namespace shapemeasure
