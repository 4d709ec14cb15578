// meshaxes_lis, meshaxes_sil, meshaxes_lsi, meshaxes_sli: one source, built once per axis order;
// AXIS_ORDER names the order ("lis", ...) at compile time.
#include <cstdio>
#include <span>
#include <string>

#include "box_search.hpp"
#include "error.hpp"
#include "pointtool.hpp"

#ifndef AXIS_ORDER
#error "AXIS_ORDER must name the axis order, such as \"lis\""
#endif

namespace {

constexpr std::string_view kOrderLetters = AXIS_ORDER;
constexpr BoxAxisOrder kOrder = ParseBoxAxisOrder(kOrderLetters);

void PrintBox(const Box& box) {
  std::printf("%lg\t%lg\t%lg\n", box.extent[static_cast<std::size_t>(kOrder.byRole[0])],
              box.extent[static_cast<std::size_t>(kOrder.byRole[1])],
              box.extent[static_cast<std::size_t>(kOrder.byRole[2])]);
  // Lines 2 to 5 go once round the face at the low end of d1, lines 6 to 9 round the opposite face.
  const bool atMax[8][3] = {{false, false, false}, {false, false, true}, {false, true, true},
                            {false, true, false},  {true, false, false}, {true, false, true},
                            {true, true, true},    {true, true, false}};
  for (const auto& corner : atMax) {
    const double t1 = corner[0] ? box.max[0] : box.min[0];
    const double t2 = corner[1] ? box.max[1] : box.min[1];
    const double t3 = corner[2] ? box.max[2] : box.min[2];
    double coordinate[3];
    for (std::size_t c = 0; c < 3; ++c)
      coordinate[c] = t1 * box.axis[0][c] + t2 * box.axis[1][c] + t3 * box.axis[2][c];
    std::printf("%lg\t%lg\t%lg\n", coordinate[0], coordinate[1], coordinate[2]);
  }
}

}  // namespace

int main(int argc, char** argv) {
  static const std::string name = "meshaxes_" + std::string(kOrderLetters);
  const PointToolSpec spec{name, 3, true, kTwoPi};
  auto input = ReadPointToolInput(
      std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)), spec);
  if (!input) return ReportFailure(input.failure());

  PrintBox(SearchBox(input->points, input->step, kOrder));
  input->points = {};  // released after the output
  if (auto status = FinishStandardOutput(); !status) return ReportFailure(status.failure());
  return 0;
}
