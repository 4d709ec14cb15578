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
};

// The summary that --help prints second is the description of the program's manual page, which
// the installed tree's tests hold it to.
constexpr ProgramRow kPrograms[] = {
    {"meshaxes_lis", "file {step}"},
    {"meshaxes_sil", "file {step}"},
    {"meshaxes_lsi", "file {step}"},
    {"meshaxes_sli", "file {step}"},
    {"meshaxes", "file"},
    {"meshaxes_volume", "file"},
    {"contouraxes_sl", "file {step}"},
    {"contouraxes_ls", "file {step}"},
    {"contouraxes", "file"},
    {"contouraxes_area", "file"},
    {"contouraxes_width", "file"},
    {"meshtext", "MESH"},
    {"meshpoints", "file"},
    {"labelmoments", "TIFF unitX unitY"},
    {"labelhull", "orgTIFF rangeList"},
};

const std::string kPoints = "1 2 3\n4 5 6\n1 2\n";

class InformationOptions : public testing::TestWithParam<ProgramRow> {};

TEST_P(InformationOptions, HelpPrintsUsageAndSummary) {
  const ProgramRow& p = GetParam();
  const ToolRun run = RunTool(p.tool, {"--help"}, {kPoints});
  const std::string usage = std::string("usage : ") + p.tool + " " + p.arguments + "\n";
  ASSERT_EQ(run.out.substr(0, usage.size()), usage);
  const std::string summary = run.out.substr(usage.size());
  EXPECT_GT(summary.size(), 1u);
  EXPECT_EQ(summary.find('\n'), summary.size() - 1) << "one line: " << summary;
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
