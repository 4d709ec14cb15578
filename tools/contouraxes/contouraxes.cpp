// contouraxes: the oriented rectangle whose long axis joins the farthest pair of points.
#include "points/diameter_rectangle.hpp"
#include "points/pointtool.hpp"
#include "points/rectangle.hpp"

using namespace shapemeasure;

int main(int argc, char** argv) {
  const PointToolCommand command{
      .name = "contouraxes",
      .summary = "oriented rectangle around 2D points along their farthest pair",
      .dimension = 2};
  return RunPointTool(argc, argv, command, [&](const PointToolInput& input) {
    if (const auto rectangle = FindDiameterRectangle(input.points))
      PrintRectangle(*rectangle);
    else
      PrintPointRectangle(input.points);
  });
}
