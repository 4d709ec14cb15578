// lanes — two doubles handled as one, a lane each, for the searches that test two cells or two
// chains with each operation (extreme_finder.cpp, farthest_pair.cpp).
//
// The compilers' vector extension: one instruction per operation where the target has 16-byte
// registers, the same operations lane by lane where it has none. Each lane rounds as the scalar
// expression written the same way, so a lane's result is the scalar one, bit for bit. A
// comparison gives a PairMask: all ones in a lane where it holds, zero where not.
#pragma once

#include <cstdint>
#include <cstring>

namespace shapemeasure {

namespace lanes {

using Pair [[gnu::vector_size(16)]] = double;
using PairMask [[gnu::vector_size(16)]] = std::int64_t;

// Two consecutive doubles, from any alignment.
inline Pair LoadPair(const double* p) {
  Pair v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Lane by lane, p < q ? q : p: the first operand where they are equal or either is a NaN.
inline Pair Max(Pair p, Pair q) { return p < q ? q : p; }

}  // namespace lanes

}  // namespace shapemeasure
