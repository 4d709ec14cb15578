// The bit patterns of a box's or rectangle's numbers, in a fixed order, so that two results are
// compared bit for bit (a NaN equals itself, and -0 differs from 0) with one EXPECT_EQ.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "points/box.hpp"
#include "points/rectangle.hpp"

namespace shapemeasure {

using ResultBits = std::vector<std::uint64_t>;

inline std::uint64_t BitsOf(double v) { return std::bit_cast<std::uint64_t>(v); }

// Per axis: the extent, the least and greatest projection, then the direction.
inline ResultBits BitsOf(const Box& b) {
  ResultBits out;
  for (std::size_t i = 0; i < 3; ++i) {
    out.insert(out.end(), {BitsOf(b.extent[i]), BitsOf(b.min[i]), BitsOf(b.max[i])});
    for (const double c : b.axis[i]) out.push_back(BitsOf(c));
  }
  return out;
}

inline ResultBits BitsOf(const Rectangle& r) {
  return {BitsOf(r.width), BitsOf(r.umin), BitsOf(r.umax), BitsOf(r.vmin),
          BitsOf(r.vmax),  BitsOf(r.s),    BitsOf(r.c)};
}

}  // namespace shapemeasure
