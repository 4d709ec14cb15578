// meshaxes: the oriented box from the farthest pair of points and the pair farthest apart across it.
#include <array>
#include <cstdio>
#include <span>

#include "box.hpp"
#include "diameter_box.hpp"
#include "error.hpp"
#include "pointtool.hpp"

namespace {

// d1 is the diameter (long), d2 the widest pair across it (intermediate), d3 the rest (short).
constexpr std::array<int, 3> kByRole = {2, 1, 0};

}  // namespace

int main(int argc, char** argv) {
  const PointToolSpec spec{"meshaxes", 3, false, kTwoPi};
  auto input = ReadPointToolInput(
      std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)), spec);
  if (!input) return ReportFailure(input.failure());

  if (const auto box = FindDiameterBox(input->points))
    PrintBox(*box, kByRole);
  else
    PrintPointBox(input->points);
  input->points = {};  // released after the output
  if (auto status = FinishStandardOutput(); !status) return ReportFailure(status.failure());
  return 0;
}
