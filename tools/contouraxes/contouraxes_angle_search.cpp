// contouraxes_sl, contouraxes_ls: one source, built once per axis order; AXIS_ORDER names the
// order ("sl" or "ls") at compile time.
#include <string>
#include <string_view>

#include "points/pointtool.hpp"
#include "points/rectangle.hpp"
#include "points/rectangle_search.hpp"

#ifndef AXIS_ORDER
#error "AXIS_ORDER must name the axis order, \"sl\" or \"ls\""
#endif

using namespace shapemeasure;

// The axis order is fixed at compile time and reaches the search only as a bool; the exit status
// is whatever RunPointTool returns.
int main(int argc, char** argv) {
  constexpr std::string_view kOrderLetters = AXIS_ORDER;
  // Any other AXIS_ORDER stops the build here; without this check the comparison below would take
  // it for "ls".
  static_assert(kOrderLetters == "sl" || kOrderLetters == "ls");
  constexpr bool kShortAxisFirst = kOrderLetters == "sl";
  // A named local, so the text outlives the call below; "sl" gives "contouraxes_sl".
  const std::string name = "contouraxes_" + std::string(kOrderLetters);
  const std::string_view summary =
      kShortAxisFirst ? "oriented rectangle around 2D points, short axis first, by angle search"
                      : "oriented rectangle around 2D points, long axis first, by angle search";
  return RunPointTool(argc, argv,
                      {.name = name,
                       .summary = summary,
                       .dimension = 2,
                       .takesStep = true,
                       .sweepBound = kRectangleSweepBound},
                      [&](const PointToolInput& input) {
                        // True keeps the direction of least u-extent, false the one of greatest
                        // v-extent.
                        PrintRectangle(SearchRectangle(input.points, input.step, kShortAxisFirst));
                      });
}
