// labelhull orgTIFF rangeList: the convex outline of the pixels whose labels the range list names,
// as integer vertices on the grid of pixel corners.
#include <cstdint>
#include <cstdio>
#include <limits>
#include <new>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/program.hpp"
#include "image/rif.hpp"
#include "image/rl.hpp"
#include "labels/hull.hpp"

using namespace shapemeasure;

namespace {

constexpr Program kProgram{"labelhull", "orgTIFF rangeList",
                           "convex outline of the selected labels of a label image"};

std::uint8_t selected[65536];  // indexed directly by any 16-bit sample value

int Run(int argc, char** argv) {
  if (auto done = StartProgram(kProgram, argc, argv, 2)) return *done;
  ImageRequest request;
  request.size = request.pixels = true;
  // The outline is built strip by strip as the image is read, but every message keeps its place:
  // the image's first, then the range list's, then a failed allocation's. The list is parsed at
  // the first strip, when the width of the labels is known; until it and the chains are had the
  // strips are still read to the end, for the image's own warnings and failures.
  Status parsed;
  std::vector<ValueRange> ranges;
  std::optional<HullBuilder> builder;
  bool allocationFailed = false;
  auto image = ReadImageRows(argv[1], request, [&]<class Sample>(const LabelRowBand<Sample>& rows) {
    if (rows.first == 0) {
      if constexpr (sizeof(Sample) <= 2) {
        parsed = RangeList(argv[2], 65535, selected);
      } else {
        // Wide labels are selected by the list's ranges, never by a flag per value.
        auto named = RangeListRanges(argv[2], std::numeric_limits<Sample>::max());
        if (named)
          ranges = std::move(named.value());
        else
          parsed = named.failure();
      }
      // No ranges select nothing, and need no chains.
      if (parsed && (sizeof(Sample) <= 2 || !ranges.empty())) {
        try {
          builder.emplace(static_cast<std::size_t>(rows.imageHeight));
        } catch (const std::bad_alloc&) {
          allocationFailed = true;
        }
      }
    }
    if (!builder) return;
    if constexpr (sizeof(Sample) <= 2)
      builder->AddRows(rows, rows.first, std::span<const std::uint8_t>(selected));
    else
      builder->AddRows(rows, rows.first, std::span<const ValueRange>(ranges));
  });
  if (!image) return ReportFailure(image.failure());
  if (!parsed) return ReportFailure(parsed.failure());
  if (allocationFailed) return ReportFailure(Failure(Fault::kMemoryAllocation));
  const auto vertices = builder ? HullVertices(builder->hull()) : std::vector<Vertex>{};
  std::printf("%lld\n", static_cast<long long>(vertices.size()));
  for (const Vertex& v : vertices)
    std::printf("%lld\t%lld\n", static_cast<long long>(v.x), static_cast<long long>(v.y));
  if (auto status = FinishStandardOutput(); !status) return ReportFailure(status.failure());
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return Run(argc, argv); }
