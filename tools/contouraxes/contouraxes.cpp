// contouraxes: the oriented rectangle whose long axis joins the farthest pair of points.
#include "points/diameter_rectangle.hpp"
#include "points/pointtool.hpp"
#include "points/rectangle.hpp"

using namespace shapemeasure;

int main(int argc, char** argv) {
  return RunPointTool(argc, argv, {"contouraxes", 2, false, kPi}, [&](const PointToolInput& input) {
    if (const auto rectangle = FindDiameterRectangle(input.points))
      PrintRectangle(*rectangle);
    else
      PrintPointRectangle(input.points);
  });
}
