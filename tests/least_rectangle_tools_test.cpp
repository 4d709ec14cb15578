// End-to-end tests of contouraxes_area and contouraxes_width, the least rectangles over the exact
// hull: command line, input, exact output bytes, exit status. The expected rectangles were worked
// out by hand (the hull's edges and their extents).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tool_table.hpp"

namespace shapemeasure {

namespace {

using Case = ToolCase;

class LeastRectangleTools : public testing::TestWithParam<Case> {};

TEST_P(LeastRectangleTools, PrintExactlyTheExpectedBytes) { ExpectExactRun(GetParam()); }

const char* const kTools[] = {"contouraxes_area", "contouraxes_width"};

std::vector<Case> CommandLineCases() {
  std::vector<Case> cases;
  for (const std::string tool : kTools) {
    const std::string usage = "usage : " + tool + " file\n";
    cases.push_back({"NoArguments", tool, {}, "1 2\n", "", usage, 1});
    cases.push_back({"StepArgument", tool, {"-", "1"}, "1 2\n", "", usage, 1});
    cases.push_back({"MissingFile", tool, {"@missing"}, "1 2\n", "", "file not found.\n", 1});
    cases.push_back({"NoPoint", tool, {"-"}, "# nothing\n1 2 3\n", "", "no point found.\n", 1});
    // Any NaN or infinity, wherever it is, and nothing printed.
    for (const char* input : {"0 0\nnan 1\n4 4\n", "inf 0\n", "1 2\n3 -infinity\n"})
      cases.push_back({"NotFinite", tool, {"-"}, input, "", "not a finite coordinate.\n", 1});
    cases.push_back(
        {"SinglePoint", tool, {"-"}, "1.5 -2\n", CollapsedOutput(2, "1.5\t-2\n"), "", 0});
    cases.push_back(
        {"CoincidentPoints", tool, {"-"}, "-0 5\r\n0 5\r\n", CollapsedOutput(2, "-0\t5\n"), "", 0});
    // Width 0 and the segment's length; the corners are its ends, each twice.
    cases.push_back({"CollinearPoints",
                     tool,
                     {"-"},
                     "0 0\n1 1\n3 3\n2 2\n",
                     "0\t4.24264\n0\t0\n0\t0\n3\t3\n3\t3\n",
                     "",
                     0});
    // A hull listing: its count line (one number) is skipped; the first edge wins the tie of the
    // rectangle's four edges, from the least point.
    cases.push_back({"HullListing",
                     tool,
                     {"@input"},
                     "4\n0\t0\n3\t0\n3\t2\n0\t2\n",
                     "2\t3\n0\t2\n0\t0\n3\t0\n3\t2\n",
                     "",
                     0});
    cases.push_back({"Parallelogram",
                     tool,
                     {"-"},
                     "0 0\n10 0\n12 3\n2 3\n",
                     "3\t12\n0\t3\n0\t0\n12\t0\n12\t3\n",
                     "",
                     0});
    // A turned square, listed from another corner, with a point inside.
    cases.push_back({"TurnedSquare",
                     tool,
                     {"-"},
                     "2 1\n1 3\n1 1.5\n-1 2\n0 0\n",
                     "2.23607\t2.23607\n1\t3\n-1\t2\n0\t0\n2\t1\n",
                     "",
                     0});
  }
  return cases;
}

// The 3-4-5 triangle: every edge's rectangle has area 12, so the first edge's wins; the least
// width, 2.4, lies across the hypotenuse.
std::vector<Case> TriangleCases() {
  const std::string triangle = "0 3\n4 0\n0 0\n1 1\n";
  return {
      {"Triangle", "contouraxes_area", {"-"}, triangle, "3\t4\n0\t3\n0\t0\n4\t0\n4\t3\n", "", 0},
      {"Triangle",
       "contouraxes_width",
       {"-"},
       triangle,
       "2.4\t5\n2.56\t-1.92\n4\t4.44089e-16\n2.22045e-16\t3\n-1.44\t1.08\n",
       "",
       0}};
}

INSTANTIATE_TEST_SUITE_P(Rows, LeastRectangleTools, testing::ValuesIn(CommandLineCases()),
                         ToolCaseName);
INSTANTIATE_TEST_SUITE_P(Triangle, LeastRectangleTools, testing::ValuesIn(TriangleCases()),
                         ToolCaseName);

TEST(LeastRectangleTools, LostOutputIsAWriteError) {
  for (const char* tool : kTools) ExpectLostOutputIsAWriteError(tool, "1 2\n4 5\n0 7\n");
}

}  // namespace

}  // namespace shapemeasure
