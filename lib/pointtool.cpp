/*
 * Turns a tool's command-line arguments into its step and points; the argument count, the step and
 * the file are checked in that order, and the first failure ends the work.
 */
#include "pointtool.hpp"

#include <cmath>
#include <cstdlib>
#include <string>

Result<double> ParseAngleStep(const char* text, double sweepBound) {
  const Failure bad{"bad step of angle in degree.\n"};
  const double degrees = std::strtod(text, nullptr);  // atof's conversion
  // Text with no leading number converts to 0 and is refused here, as is NaN.
  if (!(degrees > 0)) return bad;
  const double radians = degrees * kRadiansPerDegree;
  // Doubles are spaced widest at the top of the sweep, so the step is tested there.
  const double lastBelowBound = std::nextafter(sweepBound, 0.0);
  if (lastBelowBound + radians == lastBelowBound) return bad;
  return radians;
}

Result<PointToolInput> ReadPointToolInput(std::span<const char* const> args,
                                          const PointToolSpec& spec) {
  const bool countOk = spec.takesStep ? (args.size() == 1 || args.size() == 2) : args.size() == 1;
  if (!countOk) {
    std::string usage = "usage : ";
    usage += spec.name;
    usage += spec.takesStep ? " file {step}\n" : " file\n";
    return Failure{std::move(usage)};
  }
  PointToolInput input;
  if (args.size() == 2) {
    auto step = ParseAngleStep(args[1], spec.sweepBound);
    if (!step) return step.failure();
    input.step = step.value();
  }
  auto points = ReadPointList(args[0], spec.dimension);
  if (!points) return points.failure();
  // A returned input therefore holds at least one point.
  if (points->empty()) return Failure{"no point found.\n"};
  input.points = std::move(points).value();
  return input;
}
