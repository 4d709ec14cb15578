// pointtool — the command line shared by the eight point tools, and the run that every one of their
// mains makes.
//
// RunPointTool first answers --help and --version (program.hpp). Otherwise ReadPointToolInput
// checks, in this order, each failing check ending the run before the next:
//   1. the argument count: the file, then the step where the tool takes one (optional);
//        Fault::kUsage, of "<name> file {step}" or "<name> file"
//   2. the step, where one is given: converted as atof does (a leading number, trailing text
//      ignored, no number gives 0), then checked by CheckAngleStep (sweep.hpp) against the widest
//      sweep of the tool's search; Fault::kBadAngleStep
//   3. opening and reading the input (ReadPointList): Fault::kFileNotFound,
//      Fault::kMemoryAllocation;
//   4. at least one point in the input: Fault::kNoPointFound.
// So a bad step is reported even when the named file does not exist.
//
// The step is used in radians, one degree when absent.
//
// RunPointTool is a whole program: it reads the input, hands it to the tool's computation (which
// prints the result), releases the points and flushes standard output, Fault::kWriteError when any
// of it was lost. It returns main's exit status: 0, or 1 after the failure's message on standard
// error.
#pragma once

#include <cstddef>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/error.hpp"
#include "core/program.hpp"
#include "points/pointlist.hpp"
#include "points/sweep.hpp"

namespace shapemeasure {

struct PointToolCommand {
  std::string_view name;     // program name, as in the usage line
  std::string_view summary;  // the one line that --help prints
  int dimension = 3;         // or 2
  bool takesStep = false;    // angle-search tools take an optional step
  double sweepBound = 0;     // where a step is taken: the bound of the widest sweep of its search
};

struct PointToolInput {
  PointList points;
  double step = kDefaultStep;  // radians
};

// The program that a command describes: its usage line is "<name> file {step}" or "<name> file".
Program ProgramOf(const PointToolCommand& command);

// args are the program's arguments after its name.
Result<PointToolInput> ReadPointToolInput(std::span<const char* const> args,
                                          const PointToolCommand& command);

// The step argument: atof's value, checked by CheckAngleStep.
Result<double> ParseAngleStep(const char* text, double sweepBound);

// computeAndPrint(const PointToolInput&) writes the tool's result on standard output; where it
// returns a Status, a failure ends the run with its message instead (nothing printed before it).
template <class ComputeAndPrint>
int RunPointTool(int argc, char** argv, const PointToolCommand& command,
                 ComputeAndPrint&& computeAndPrint) {
  if (auto answered = AnswerInformationRequest(ProgramOf(command), argc, argv)) return *answered;
  auto input = ReadPointToolInput(
      std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)), command);
  if (!input) return ReportFailure(input.failure());
  // A computation whose memory cannot be had (the exact hulls' arrays) ends as the reading does.
  try {
    if constexpr (std::is_same_v<decltype(computeAndPrint(std::as_const(input.value()))), Status>) {
      if (auto status = computeAndPrint(std::as_const(input.value())); !status)
        return ReportFailure(status.failure());
    } else {
      computeAndPrint(std::as_const(input.value()));
    }
  } catch (const std::bad_alloc&) {
    return ReportFailure(Failure(Fault::kMemoryAllocation));
  }
  input->points = {};  // released after the output
  if (auto status = FinishStandardOutput(); !status) return ReportFailure(status.failure());
  return 0;
}

}  // namespace shapemeasure
