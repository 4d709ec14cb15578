// meshaxes_volume: the oriented box of least volume around the points.
#include <new>

#include "points/box.hpp"
#include "points/least_box.hpp"
#include "points/pointtool.hpp"

using namespace shapemeasure;

int main(int argc, char** argv) {
  const PointToolCommand command{.name = "meshaxes_volume",
                                 .summary = "least-volume oriented box around 3D points",
                                 .dimension = 3};
  return RunPointTool(argc, argv, command, [&](const PointToolInput& input) -> Status {
    // The hull and its search hold about 100 bytes a point besides the points themselves.
    try {
      const auto box = FindLeastVolumeBox(input.points);
      if (!box) return box.failure();
      if (box.value())
        PrintBox(box.value()->box, box.value()->byRole);
      else
        PrintPointBox(input.points);
    } catch (const std::bad_alloc&) {
      return Error("memory allocation error.");
    }
    return {};
  });
}
