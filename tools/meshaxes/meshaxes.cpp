// meshaxes: the oriented box from the farthest pair of points and the pair farthest apart across
// it.
#include "points/diameter_box.hpp"
#include "points/pointtool.hpp"

using namespace shapemeasure;

int main(int argc, char** argv) {
  constexpr auto kSummary = "oriented box around 3D points from their farthest pairs";
  return RunPointTool(argc, argv, {.name = "meshaxes", .summary = kSummary, .dimension = 3},
                      [](const PointToolInput& input) { PrintDiameterBox(input.points); });
}
