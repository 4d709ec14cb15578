// labelhull orgTIFF rangeList: the convex outline of the pixels whose labels the range list names,
// as integer vertices on the grid of pixel corners.
#include <cstdint>
#include <cstdio>
#include <limits>
#include <new>
#include <span>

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
  Hull hull;
  if (image->bitsPerSample <= 16) {
    if (auto status = RangeList(argv[2], 65535, selected); !status)
      return ReportFailure(status.failure());
    try {
      hull = BuildHull(image.value(), selected);
    } catch (const std::bad_alloc&) {
      return ReportFailure(Error("memory allocation error."));
    }
  } else {
    // Wide labels are selected by the list's ranges, never by a flag per value.
    const std::uint64_t limit = image->bitsPerSample == 32
                                    ? std::numeric_limits<std::uint32_t>::max()
                                    : std::numeric_limits<std::uint64_t>::max();
    const auto ranges = RangeListRanges(argv[2], limit);
    if (!ranges) return ReportFailure(ranges.failure());
    try {
      hull = VisitLabelRows(image.value(), [&](const auto& rows) {
        return BuildHull(rows, std::span<const ValueRange>(ranges.value()));
      });
    } catch (const std::bad_alloc&) {
      return ReportFailure(Error("memory allocation error."));
    }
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
