// The parameterised end-to-end suites over ToolCase rows: the check every row gets, the names the
// rows run under, and the expected output of a point set that collapses to one point.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "run_tool.hpp"

namespace shapemeasure {

// Runs the row and expects exactly its standard output, standard error and exit status.
inline void ExpectExactRun(const ToolCase& c) {
  const ToolRun run = RunToolCase(c);
  EXPECT_EQ(run.out, c.out);
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(run.status, c.status);
}

// A row whose program prints exactly `out`, nothing on standard error, and ends with status 0.
inline ToolCase Succeeds(const char* name, std::string tool, std::vector<std::string> args,
                         std::string input, std::string out) {
  return {name, std::move(tool), std::move(args), std::move(input), std::move(out), "", 0};
}

// "<index>_<name>_<tool>": rows that share a name, one per tool or per argument, stay apart.
inline std::string ToolCaseName(const testing::TestParamInfo<ToolCase>& row) {
  return std::to_string(row.index) + "_" + row.param.name + "_" + row.param.tool;
}

// The tool reads input from standard input while its standard output is lost (a full device, a
// closed descriptor): "write error.\n" and exit status 1, whenever in the output the loss is seen.
inline void ExpectLostOutputIsAWriteError(const std::string& tool, const std::string& input) {
  for (StdoutTarget target : {StdoutTarget::DevFull, StdoutTarget::Closed}) {
    const ToolRun run = RunTool(tool, {"-"}, {input, target});
    EXPECT_EQ(run.out, "") << tool;
    EXPECT_EQ(run.err, "write error.\n") << tool;
    EXPECT_EQ(run.status, 1) << tool;
  }
}

inline std::string Repeat(const std::string& line, int times) {
  std::string text;
  for (int k = 0; k < times; ++k) text += line;
  return text;
}

// What meshaxes, contouraxes and the angle searches print when no two points are apart: an
// extents line of zeros, then every corner of the box (8) or rectangle (4) at `corner`, the first
// point as it was read.
inline std::string CollapsedOutput(int dimension, const std::string& corner) {
  return dimension == 3 ? "0\t0\t0\n" + Repeat(corner, 8) : "0\t0\n" + Repeat(corner, 4);
}

}  // namespace shapemeasure
