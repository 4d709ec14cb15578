// End-to-end tests of meshaxes_volume: command line, input, exact output bytes, exit status. The
// expected boxes are those of the sets' own geometry: a box's corners, a segment, a rectangle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tool_table.hpp"

namespace shapemeasure {

namespace {

using Case = ToolCase;

class VolumeBoxTool : public testing::TestWithParam<Case> {};

TEST_P(VolumeBoxTool, PrintsExactlyTheExpectedBytes) { ExpectExactRun(GetParam()); }

const std::string kTool = "meshaxes_volume";
const std::string kUsage = "usage : meshaxes_volume file\n";
const std::string kNotFinite = "not a finite coordinate.\n";

std::vector<Case> Cases() {
  return {
      {"NoArguments", kTool, {}, "1 2 3\n", "", kUsage, 1},
      {"StepArgument", kTool, {"-", "1"}, "1 2 3\n", "", kUsage, 1},
      {"MissingFile", kTool, {"@missing"}, "1 2 3\n", "", "file not found.\n", 1},
      {"NoPoint", kTool, {"-"}, "# nothing\n1 2 3 4\n", "", "no point found.\n", 1},
      {"NaN", kTool, {"-"}, "0 0 0\n1 0 0\nnan 0 1\n", "", kNotFinite, 1},
      {"Infinite", kTool, {"@input"}, "0 0 0\n1 -inf 0\n", "", kNotFinite, 1},
      // Not even a single point escapes the check.
      {"SingleInfinitePoint", kTool, {"-"}, "inf 0 0\n", "", kNotFinite, 1},
      {"SinglePoint", kTool, {"-"}, "1.5 -2 3\n", CollapsedOutput(3, "1.5\t-2\t3\n"), "", 0},
      {"CoincidentPoints",
       kTool,
       {"-"},
       "-0 1 2\n0 1 2\n",
       CollapsedOutput(3, "-0\t1\t2\n"),
       "",
       0},
      // The corners of a 1 × 2 × 3 box and a point inside: that box.
      {"Cuboid",
       kTool,
       {"-"},
       "0 0 0\n1 0 0\n0 2 0\n1 2 0\n0 0 3\n1 0 3\n0 2 3\n1 2 3\n0.5 0.5 0.5\n",
       "1\t2\t3\n0\t2\t0\n0\t2\t3\n0\t0\t3\n0\t0\t0\n1\t2\t0\n1\t2\t3\n1\t0\t3\n1\t0\t0\n",
       "",
       0},
      // Collinear: flat across the line, its two ends on the long axis (3·√3 apart).
      {"Collinear",
       kTool,
       {"-"},
       "1 1 1\n3 3 3\n2 2 2\n0 0 0\n",
       "0\t0\t5.19615\n0\t0\t0\n3\t3\t3\n3\t3\t3\n0\t0\t0\n0\t0\t0\n3\t3\t3\n3\t3\t3\n0\t0\t0\n",
       "",
       0},
      // Coplanar: the 2 × 1 rectangle, flat across its plane.
      {"Coplanar",
       kTool,
       {"-"},
       "0 0 5\n2 0 5\n2 1 5\n0 1 5\n1 0.5 5\n",
       "0\t1\t2\n0\t1\t5\n2\t1\t5\n2\t0\t5\n0\t0\t5\n0\t1\t5\n2\t1\t5\n2\t0\t5\n0\t0\t5\n",
       "",
       0},
  };
}

INSTANTIATE_TEST_SUITE_P(Rows, VolumeBoxTool, testing::ValuesIn(Cases()), ToolCaseName);

TEST(VolumeBoxTool, LostOutputIsAWriteError) {
  ExpectLostOutputIsAWriteError(kTool, "1 2 3\n4 5 6\n0 1 0\n0 0 1\n");
}

}  // namespace

}  // namespace shapemeasure
