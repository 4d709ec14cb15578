// contouraxes: the oriented rectangle whose long axis joins the farthest pair of points.
#include <cstdio>
#include <span>

#include "diameter_rectangle.hpp"
#include "error.hpp"
#include "pointtool.hpp"
#include "rectangle.hpp"

namespace {

// Without two distinct points there are no axes; the rectangle shrinks to the first point, whose
// coordinates are printed as read rather than through any axis, so no rounding creeps in.
void PrintPointRectangle(const PointList& points) {
  std::printf("%lg\t%lg\n", 0.0, 0.0);
  for (int corner = 0; corner < 4; ++corner) std::printf("%lg\t%lg\n", points.x[0], points.y[0]);
}

}  // namespace

int main(int argc, char** argv) {
  const PointToolSpec spec{"contouraxes", 2, false, kPi};
  auto input = ReadPointToolInput(
      std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)), spec);
  if (!input) return ReportFailure(input.failure());

  if (const auto rectangle = FindDiameterRectangle(input->points))
    PrintRectangle(*rectangle);
  else
    PrintPointRectangle(input->points);
  input->points = {};  // released after the output
  if (auto status = FinishStandardOutput(); !status) return ReportFailure(status.failure());
  return 0;
}
