// meshaxes: the oriented box from the farthest pair of points and the pair farthest apart across
// it.
#include "points/box.hpp"
#include "points/diameter_box.hpp"
#include "points/pointtool.hpp"

using namespace shapemeasure;

int main(int argc, char** argv) {
  const PointToolCommand command{
      .name = "meshaxes",
      .summary = "oriented box around 3D points from their farthest pairs",
      .dimension = 3};
  return RunPointTool(argc, argv, command, [&](const PointToolInput& input) {
    if (const auto box = FindDiameterBox(input.points))
      PrintBox(*box, kDiameterBoxByRole);
    else
      PrintPointBox(input.points);
  });
}
