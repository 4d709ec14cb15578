// meshaxes: the oriented box from the farthest pair of points and the pair farthest apart across
// it.
#include "points/box.hpp"
#include "points/diameter_box.hpp"
#include "points/pointtool.hpp"

using namespace shapemeasure;

int main(int argc, char** argv) {
  return RunPointTool(argc, argv, {"meshaxes", 3, false, kTwoPi}, [&](const PointToolInput& input) {
    if (const auto box = FindDiameterBox(input.points))
      PrintBox(*box, kDiameterBoxByRole);
    else
      PrintPointBox(input.points);
  });
}
