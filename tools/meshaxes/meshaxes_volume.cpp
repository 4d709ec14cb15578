// meshaxes_volume: the oriented box of least volume around the points.
#include "points/least_box.hpp"
#include "points/pointtool.hpp"

using namespace shapemeasure;

int main(int argc, char** argv) {
  constexpr auto kSummary = "least-volume oriented box around 3D points";
  return RunPointTool(
      argc, argv, {.name = "meshaxes_volume", .summary = kSummary, .dimension = 3},
      [](const PointToolInput& input) { return PrintLeastVolumeBox(input.points); });
}
