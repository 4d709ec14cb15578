#include "points/pointtool.hpp"

#include <cmath>
#include <cstdlib>
#include <string>

namespace shapemeasure {

Result<double> ParseAngleStep(const char* text, double sweepBound) {
  const Failure bad(Fault::kBadAngleStep);
  const double degrees = std::strtod(text, nullptr);  // atof's conversion
  if (!(degrees > 0)) return bad;
  const double radians = degrees * kRadiansPerDegree;
  const double lastBelowBound = std::nextafter(sweepBound, 0.0);
  if (lastBelowBound + radians == lastBelowBound) return bad;
  return radians;
}

Result<PointToolInput> ReadPointToolInput(std::span<const char* const> args,
                                          const PointToolCommand& command) {
  const bool countOk =
      command.takesStep ? (args.size() == 1 || args.size() == 2) : args.size() == 1;
  if (!countOk) {
    std::string arguments(command.name);
    arguments += command.takesStep ? " file {step}" : " file";
    return Failure(Fault::kUsage, std::move(arguments));
  }
  PointToolInput input;
  if (args.size() == 2) {
    auto step = ParseAngleStep(args[1], command.sweepBound);
    if (!step) return step.failure();
    input.step = step.value();
  }
  auto points = ReadPointList(args[0], command.dimension);
  if (!points) return points.failure();
  if (points->empty()) return Failure(Fault::kNoPointFound);
  input.points = std::move(points).value();
  return input;
}

}  // namespace shapemeasure
