// --help and --version, end to end: every program answers them on standard output with exit status
// 0, before and instead of reading anything (each run has points on standard input that a program
// reading it would measure).
#include <gtest/gtest.h>

#include <string>

#include "support/run_tool.hpp"

#ifndef SHAPEMEASURE_VERSION
#error "SHAPEMEASURE_VERSION must name the project's version"
#endif

namespace shapemeasure {
namespace {

struct ProgramRow {
  const char* tool;
  const char* arguments;  // of the usage line
  const char* summary;
};

constexpr ProgramRow kPrograms[] = {
    {"meshaxes_lis", "file {step}",
     "oriented box around 3D points, long axis first, then intermediate, by angle search"},
    {"meshaxes_sil", "file {step}",
     "oriented box around 3D points, short axis first, then intermediate, by angle search"},
    {"meshaxes_lsi", "file {step}",
     "oriented box around 3D points, long axis first, then short, by angle search"},
    {"meshaxes_sli", "file {step}",
     "oriented box around 3D points, short axis first, then long, by angle search"},
    {"meshaxes", "file", "oriented box around 3D points from their farthest pairs"},
    {"meshaxes_volume", "file", "least-volume oriented box around 3D points"},
    {"contouraxes_sl", "file {step}",
     "oriented rectangle around 2D points, short axis first, by angle search"},
    {"contouraxes_ls", "file {step}",
     "oriented rectangle around 2D points, long axis first, by angle search"},
    {"contouraxes", "file", "oriented rectangle around 2D points along their farthest pair"},
    {"meshtext", "MESH", "list a MESH file (binary PLY triangle mesh) as text"},
    {"meshpoints", "file",
     "print the vertex positions of a PLY, STL or OBJ mesh file as point lines"},
    {"labelmoments", "TIFF unitX unitY",
     "count, centroid, orientation and spreads of every label of a label image"},
    {"labelhull", "orgTIFF rangeList", "convex outline of the selected labels of a label image"},
};

const std::string kPoints = "1 2 3\n4 5 6\n1 2\n";

class InformationOptions : public testing::TestWithParam<ProgramRow> {};

TEST_P(InformationOptions, HelpPrintsUsageAndSummary) {
  const ProgramRow& p = GetParam();
  const ToolRun run = RunTool(p.tool, {"--help"}, {kPoints});
  EXPECT_EQ(run.out, std::string("usage : ") + p.tool + " " + p.arguments + "\n" + p.summary + "\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

TEST_P(InformationOptions, VersionPrintsNameAndVersion) {
  const ProgramRow& p = GetParam();
  const ToolRun run = RunTool(p.tool, {"--version"}, {kPoints});
  EXPECT_EQ(run.out, std::string(p.tool) + " " SHAPEMEASURE_VERSION "\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

// The answer is a result like any other: lost, it is a write error.
TEST_P(InformationOptions, LostAnswerIsAWriteError) {
  const ProgramRow& p = GetParam();
  for (const char* request : {"--help", "--version"}) {
    const ToolRun run = RunTool(p.tool, {request}, {kPoints, StdoutTarget::DevFull});
    EXPECT_EQ(run.err, "write error.\n") << request;
    EXPECT_EQ(run.status, 1) << request;
  }
}

// Only the one argument is a request: beside others, a usage line (or, for a point tool, the
// hyphen that names standard input) as before.
TEST_P(InformationOptions, RequestAmongOtherArgumentsIsNoRequest) {
  const ProgramRow& p = GetParam();
  const ToolRun run = RunTool(p.tool, {"--help", "1", "2", "3"}, {kPoints});
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, std::string("usage : ") + p.tool + " " + p.arguments + "\n");
  EXPECT_EQ(run.status, 1);
}

INSTANTIATE_TEST_SUITE_P(Programs, InformationOptions, testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<ProgramRow>& row) {
                           return std::string(row.param.tool);
                         });

}  // namespace
}  // namespace shapemeasure
