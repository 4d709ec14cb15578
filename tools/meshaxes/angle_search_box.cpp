// meshaxes_lis, meshaxes_sil, meshaxes_lsi, meshaxes_sli: one source, built once per axis order;
// AXIS_ORDER names the order ("lis", ...) at compile time.
#include <span>
#include <string>

#include "box.hpp"
#include "box_search.hpp"
#include "error.hpp"
#include "pointtool.hpp"

#ifndef AXIS_ORDER
#error "AXIS_ORDER must name the axis order, such as \"lis\""
#endif

namespace {

constexpr std::string_view kOrderLetters = AXIS_ORDER;
constexpr BoxAxisOrder kOrder = ParseBoxAxisOrder(kOrderLetters);

}  // namespace

int main(int argc, char** argv) {
  static const std::string name = "meshaxes_" + std::string(kOrderLetters);
  const PointToolSpec spec{name, 3, true, kTwoPi};
  auto input = ReadPointToolInput(
      std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)), spec);
  if (!input) return ReportFailure(input.failure());

  PrintBox(SearchBox(input->points, input->step, kOrder), kOrder.byRole);
  input->points = {};  // released after the output
  if (auto status = FinishStandardOutput(); !status) return ReportFailure(status.failure());
  return 0;
}
