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

namespace {

// Runs one angle search for an oriented box, with the axis order fixed at build time: its letters
// form the program's name, choose its summary and, once parsed, set which extents the search
// keeps.
constexpr std::string_view kOrderLetters = AXIS_ORDER;

constexpr std::string_view Summary() {
  if (kOrderLetters == "lis")
    return "oriented box around 3D points, long axis first, then intermediate, by angle search";
  if (kOrderLetters == "sil")
    return "oriented box around 3D points, short axis first, then intermediate, by angle search";
  if (kOrderLetters == "lsi")
    return "oriented box around 3D points, long axis first, then short, by angle search";
  return "oriented box around 3D points, short axis first, then long, by angle search";
}

}  // namespace

int main(int argc, char** argv) {
  // ParseBoxAxisOrder checks nothing and takes any letter but s and i as the long axis, and
  // Summary words any unlisted order as sli, so a wrong AXIS_ORDER has to stop the build here.
  static_assert(kOrderLetters == "lis" || kOrderLetters == "sil" || kOrderLetters == "lsi" ||
                kOrderLetters == "sli");
  constexpr BoxAxisOrder kOrder = ParseBoxAxisOrder(kOrderLetters);
  const std::string name = "meshaxes_" + std::string(kOrderLetters);
  return RunPointTool(argc, argv,
                      {.name = name,
                       .summary = Summary(),
                       .dimension = 3,
                       .takesStep = true,
                       .sweepBound = kBoxSweepBound},
                      [&](const PointToolInput& input) {
                        // The box holds its axes in the order they were found; byRole gives the
                        // index of the short, intermediate and long one, {0, 2, 1} for sli.
                        PrintBox(SearchBox(input.points, input.step, kOrder), kOrder.byRole);
                      });
}
