// labelhull orgTIFF rangeList: the convex outline of the pixels whose labels the range list names,
// as integer vertices on the grid of pixel corners.
#include <cstdint>
#include <cstdio>
#include <new>

#include "error.hpp"
#include "hull.hpp"
#include "rif.hpp"
#include "rl.hpp"

namespace {

std::uint8_t selected[65536];  // indexed directly by any 16-bit sample value

int Run(int argc, char** argv) {
  if (argc != 3) return ReportFailure(Error("usage : labelhull orgTIFF rangeList"));
  ImageRequest request;
  request.size = request.pixels = true;
  // The image is read before the range list is parsed, so its messages come first.
  auto image = ReadImageFile(argv[1], request);
  if (!image) return ReportFailure(image.failure());
  if (auto status = RangeList(argv[2], 65535, selected); !status)
    return ReportFailure(status.failure());

  Hull hull;
  try {
    hull = BuildHull(image.value(), selected);
  } catch (const std::bad_alloc&) {
    return ReportFailure(Error("memory allocation error."));
  }
  const auto vertices = HullVertices(hull);
  std::printf("%lld\n", static_cast<long long>(vertices.size()));
  for (const Vertex& v : vertices)
    std::printf("%lld\t%lld\n", static_cast<long long>(v.x), static_cast<long long>(v.y));
  if (auto status = FinishStandardOutput(); !status) return ReportFailure(status.failure());
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return Run(argc, argv); }
