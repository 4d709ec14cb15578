// contouraxes: the oriented rectangle whose long axis joins the farthest pair of points.
#include <cstdio>
#include <span>

#include "diameter_rectangle.hpp"
#include "error.hpp"
#include "pointtool.hpp"
#include "rectangle.hpp"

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
