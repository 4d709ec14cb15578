// Vectors of three long doubles, for the brute-force least boxes of the tests and the fuzz target:
// their sums and products carry 11 bits more than the search's doubles.
#pragma once

#include <array>
#include <cmath>

namespace shapemeasure {

using L3 = std::array<long double, 3>;

inline L3 Sub(const L3& a, const L3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline long double Dot(const L3& a, const L3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline L3 Cross(const L3& a, const L3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// v scaled to unit length; false (v unchanged) where its length is not finite or not above least.
inline bool Normalize(L3& v, long double least) {
  const long double length = std::sqrt(Dot(v, v));
  if (!(length > least) || !std::isfinite(length)) return false;
  for (long double& c : v) c /= length;
  return true;
}

}  // namespace shapemeasure
