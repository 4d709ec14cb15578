/*
 * Checks a sweep's step and converts it to radians.
 */
#include "points/sweep.hpp"

#include <cmath>

namespace shapemeasure {

Result<double> CheckAngleStep(double degrees, double bound) {
  const Failure bad(Fault::kBadAngleStep);
  if (!(degrees > 0)) return bad;
  const double radians = degrees * kRadiansPerDegree;
  const double lastBelowBound = std::nextafter(bound, 0.0);
  // Near π doubles lie about 4.4e-16 apart, so adding 1e-16 radians rounds back to the same angle.
  if (lastBelowBound + radians == lastBelowBound) return bad;
  return radians;
}

}  // namespace shapemeasure
