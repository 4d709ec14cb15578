// contouraxes: the oriented rectangle whose long axis joins the farthest pair of points.
#include "points/diameter_rectangle.hpp"
#include "points/pointtool.hpp"

using namespace shapemeasure;

int main(int argc, char** argv) {
  constexpr auto kSummary = "oriented rectangle around 2D points along their farthest pair";
  return RunPointTool(argc, argv, {.name = "contouraxes", .summary = kSummary, .dimension = 2},
                      [](const PointToolInput& input) { PrintDiameterRectangle(input.points); });
}
