// contouraxes_sl, contouraxes_ls: one source, built once per axis order; AXIS_ORDER names the
// order ("sl" or "ls") at compile time.
#include <span>
#include <string>

#include "error.hpp"
#include "pointtool.hpp"
#include "rectangle.hpp"
#include "rectangle_search.hpp"

#ifndef AXIS_ORDER
#error "AXIS_ORDER must name the axis order, \"sl\" or \"ls\""
#endif

namespace {

constexpr std::string_view kOrderLetters = AXIS_ORDER;
static_assert(kOrderLetters == "sl" || kOrderLetters == "ls");

}  // namespace

int main(int argc, char** argv) {
  static const std::string name = "contouraxes_" + std::string(kOrderLetters);
  const PointToolSpec spec{name, 2, true, kPi};
  auto input = ReadPointToolInput(
      std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)), spec);
  if (!input) return ReportFailure(input.failure());

  PrintRectangle(SearchRectangle(input->points, input->step, kOrderLetters == "sl"));
  input->points = {};  // released after the output
  if (auto status = FinishStandardOutput(); !status) return ReportFailure(status.failure());
  return 0;
}
