// meshaxes: the oriented box from the farthest pair of points and the pair farthest apart across
// it.
#include <array>

#include "box.hpp"
#include "diameter_box.hpp"
#include "pointtool.hpp"

int main(int argc, char** argv) {
  // d1 is the diameter (long), d2 the widest pair across it (intermediate), d3 the rest (short).
  constexpr std::array<int, 3> kByRole = {2, 1, 0};
  return RunPointTool(argc, argv, {"meshaxes", 3, false, kTwoPi}, [&](const PointToolInput& input) {
    if (const auto box = FindDiameterBox(input.points))
      PrintBox(*box, kByRole);
    else
      PrintPointBox(input.points);
  });
}
