// contouraxes_area, contouraxes_width: one source, built once per measure; LEAST_MEASURE names it
// ("area" or "width") at compile time.
#include <string>
#include <string_view>

#include "points/least_rectangle.hpp"
#include "points/pointtool.hpp"

#ifndef LEAST_MEASURE
#error "LEAST_MEASURE must name the measure, \"area\" or \"width\""
#endif

using namespace shapemeasure;

int main(int argc, char** argv) {
  constexpr std::string_view kMeasureName = LEAST_MEASURE;
  // The choice below maps everything but "area" to kWidth, so a misspelt measure would build a
  // width tool under a wrong name if this check were dropped.
  static_assert(kMeasureName == "area" || kMeasureName == "width");
  constexpr RectangleMeasure kMeasure =
      kMeasureName == "area" ? RectangleMeasure::kArea : RectangleMeasure::kWidth;
  // Joined at run time and held here until RunPointTool returns; "area" gives "contouraxes_area".
  const std::string name = "contouraxes_" + std::string(kMeasureName);
  const std::string_view summary = kMeasure == RectangleMeasure::kArea
                                       ? "least-area rectangle around 2D points"
                                       : "least-width rectangle around 2D points";
  // The callback passes on whatever PrintLeastRectangle returns, so dropping the `return` would
  // keep that result from RunPointTool.
  return RunPointTool(
      argc, argv, {.name = name, .summary = summary, .dimension = 2},
      [&](const PointToolInput& input) { return PrintLeastRectangle(input.points, kMeasure); });
}
