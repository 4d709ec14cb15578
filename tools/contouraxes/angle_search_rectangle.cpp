// contouraxes_sl, contouraxes_ls: one source, built once per axis order; AXIS_ORDER names the
// order ("sl" or "ls") at compile time.
#include <cstdio>
#include <span>
#include <string>

#include "error.hpp"
#include "pointtool.hpp"
#include "rectangle_search.hpp"

#ifndef AXIS_ORDER
#error "AXIS_ORDER must name the axis order, \"sl\" or \"ls\""
#endif

namespace {

constexpr std::string_view kOrderLetters = AXIS_ORDER;
static_assert(kOrderLetters == "sl" || kOrderLetters == "ls");

void PrintRectangle(const Rectangle& r) {
  std::printf("%lg\t%lg\n", r.umax - r.umin, r.vmax - r.vmin);
  // Once round the rectangle in the turning sense from x to y, the first corner not repeated.
  const double corners[4][2] = {{r.umin, r.vmin}, {r.umax, r.vmin}, {r.umax, r.vmax}, {r.umin, r.vmax}};
  for (const auto& [u, v] : corners) std::printf("%lg\t%lg\n", u * r.c - v * r.s, u * r.s + v * r.c);
}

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
