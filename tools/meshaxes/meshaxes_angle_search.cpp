// meshaxes_lis, meshaxes_sil, meshaxes_lsi, meshaxes_sli: one source, built once per axis order;
// AXIS_ORDER names the order ("lis", ...) at compile time.
#include <string>
#include <string_view>

#include "points/box.hpp"
#include "points/box_search.hpp"
#include "points/pointtool.hpp"

#ifndef AXIS_ORDER
#error "AXIS_ORDER must name the axis order, such as \"lis\""
#endif

using namespace shapemeasure;

int main(int argc, char** argv) {
  constexpr std::string_view kOrderLetters = AXIS_ORDER;
  constexpr BoxAxisOrder kOrder = ParseBoxAxisOrder(kOrderLetters);
  const std::string name = "meshaxes_" + std::string(kOrderLetters);
  return RunPointTool(argc, argv, {name, 3, true, kTwoPi}, [&](const PointToolInput& input) {
    PrintBox(SearchBox(input.points, input.step, kOrder), kOrder.byRole);
  });
}
