/*
 * Turns a tool's arguments into checked input, cheapest checks first, so no file is opened until
 * the count and step have passed.
 */
#include "points/pointtool.hpp"

#include <cstdlib>

namespace shapemeasure {

Program ProgramOf(const PointToolCommand& command) {
  return {command.name, command.takesStep ? "file {step}" : "file", command.summary};
}

Result<double> ParseAngleStep(const char* text, double sweepBound) {
  return CheckAngleStep(std::strtod(text, nullptr), sweepBound);  // atof's conversion
}

Result<PointToolInput> ReadPointToolInput(std::span<const char* const> args,
                                          const PointToolCommand& command) {
  const bool countOk =
      command.takesStep ? (args.size() == 1 || args.size() == 2) : args.size() == 1;
  if (!countOk) return UsageFailure(ProgramOf(command));
  PointToolInput input;
  // With the file alone, input.step keeps its default and sweepBound is not consulted.
  if (args.size() == 2) {
    auto step = ParseAngleStep(args[1], command.sweepBound);
    if (!step) return step.failure();
    input.step = step.value();
  }
  auto points = ReadPointList(args[0], command.dimension);
  if (!points) return points.failure();
  // ReadPointList can succeed with an empty list, so this check is what guarantees the computation
  // at least one point.
  if (points->empty()) return Failure(Fault::kNoPointFound);
  input.points = std::move(points).value();
  return input;
}

}  // namespace shapemeasure
