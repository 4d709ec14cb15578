// measure_box POINTFILE METHOD [STEP]: the oriented box of a 3D point file, as
// `meshaxes_<METHOD> POINTFILE [STEP]` prints it (METHOD lis, sil, lsi or sli), or as
// `meshaxes POINTFILE` prints it (METHOD diameter): the same lines, messages and exit status.
#include <cstdio>
#include <shapemeasure/points/box.hpp>
#include <shapemeasure/points/box_search.hpp>
#include <shapemeasure/points/diameter_box.hpp>
#include <shapemeasure/points/pointtool.hpp>
#include <string>
#include <string_view>

namespace sm = shapemeasure;

// The box as the program of the method prints it.
void PrintMethodBox(std::string_view method, bool diameter, const sm::PointToolInput& input) {
  if (!diameter) {
    const sm::BoxAxisOrder order = sm::ParseBoxAxisOrder(method);
    sm::PrintBox(sm::SearchBox(input.points, input.step, order), order.byRole);
  } else {
    sm::PrintDiameterBox(input.points);
  }
}

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4)
    return sm::ReportFailure(sm::UsageFailure({"measure_box", "file method {step}", ""}));
  const std::string_view method = argv[2];
  const bool diameter = method == "diameter";
  if (!diameter && method != "lis" && method != "sil" && method != "lsi" && method != "sli") {
    std::fputs("measure_box: the method is one of lis, sil, lsi, sli and diameter.\n", stderr);
    return 1;
  }
  // Run as that program with the file and the step (argv[argc] is null): the same checks of the
  // arguments and the input, in the same order, with the same messages.
  std::string name = diameter ? "meshaxes" : "meshaxes_" + std::string(method);
  char* toolArgv[] = {name.data(), argv[1], argv[3]};
  const sm::PointToolCommand command{.name = name,
                                     .summary = "oriented box around 3D points",
                                     .dimension = 3,
                                     .takesStep = !diameter,
                                     .sweepBound = sm::kBoxSweepBound};
  return sm::RunPointTool(argc - 1, toolArgv, command, [=](const sm::PointToolInput& input) {
    PrintMethodBox(method, diameter, input);
  });
}
