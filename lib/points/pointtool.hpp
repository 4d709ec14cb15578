// pointtool — the command line shared by the eight point tools, the run that every one of their
// mains makes, and the angle sweep of the angle-search tools.
//
// ReadPointToolInput checks, in this order, each failing check ending the run before the next:
//   1. the argument count: the file, then the step where the tool takes one (optional);
//        Fault::kUsage, of "<name> file {step}" or "<name> file"
//   2. the step, where one is given: converted as atof does (a leading number, trailing text
//      ignored, no number gives 0); it must be greater than zero, and large enough that adding it
//      (in radians) to the largest double below the sweep's bound changes that angle, since a
//      smaller step would leave the sweep's angle stuck below its bound forever (NaN fails too);
//        Fault::kBadAngleStep
//   3. opening and reading the input (ReadPointList): Fault::kFileNotFound,
//      Fault::kMemoryAllocation;
//   4. at least one point in the input: Fault::kNoPointFound.
// So a bad step is reported even when the named file does not exist.
//
// The step is used in radians: degrees × 0.017453292519943295, one degree when absent.
//
// RunPointTool is a whole program: it reads the input, hands it to the tool's computation (which
// prints the result), releases the points and flushes standard output, Fault::kWriteError when any
// of it was lost. It returns main's exit status: 0, or 1 after the failure's message on standard
// error.
#pragma once

#include <cstddef>
#include <numbers>
#include <span>
#include <string_view>
#include <utility>

#include "core/error.hpp"
#include "points/pointlist.hpp"

namespace shapemeasure {

inline constexpr double kRadiansPerDegree = 0.017453292519943295;
inline constexpr double kPi = std::numbers::pi;
inline constexpr double kHalfPi = std::numbers::pi / 2;
inline constexpr double kTwoPi = 2 * std::numbers::pi;

struct PointToolCommand {
  std::string_view name;  // program name, as in the usage line
  int dimension;          // 3 or 2
  bool takesStep;         // angle-search tools take an optional step
  double sweepBound;      // bound of the widest angle sweep the tool runs (2π or π)
};

struct PointToolInput {
  PointList points;
  double step = kRadiansPerDegree;  // radians
};

// args are the program's arguments after its name.
Result<PointToolInput> ReadPointToolInput(std::span<const char* const> args,
                                          const PointToolCommand& command);

// The step check alone: the step in radians, or Fault::kBadAngleStep.
Result<double> ParseAngleStep(const char* text, double sweepBound);

// computeAndPrint(const PointToolInput&) writes the tool's result on standard output.
template <class ComputeAndPrint>
int RunPointTool(int argc, char** argv, const PointToolCommand& command,
                 ComputeAndPrint&& computeAndPrint) {
  auto input = ReadPointToolInput(
      std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)), command);
  if (!input) return ReportFailure(input.failure());
  computeAndPrint(std::as_const(input.value()));
  input->points = {};  // released after the output
  if (auto status = FinishStandardOutput(); !status) return ReportFailure(status.failure());
  return 0;
}

// Calls visit(angle) for angle = 0, step, step + step, ... while the angle is below bound. The
// angle is accumulated by repeated addition, never computed as a multiple of the step: the rounding
// of the accumulation decides the last angle visited (with one degree: 6.28318530717954 below 2π,
// 3.1415926535897825 below π), and so the tie between the first and the last direction.
template <class Visit>
inline void SweepAngles(double step, double bound, Visit&& visit) {
  double angle = 0;
  do {
    visit(angle);
    angle = angle + step;
  } while (angle < bound);
}

}  // namespace shapemeasure
