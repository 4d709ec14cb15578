// labelmoments and labelhull built on the literal reader and passes: literal_<tool> takes the same
// arguments and prints the same bytes as <tool>, at the literal cost. LITERAL_TOOL names the tool.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string_view>

#include "core/error.hpp"
#include "image/rl.hpp"
#include "reference/literal_labels.hpp"
#include "reference/literal_rif.hpp"

#ifndef LITERAL_TOOL
#error "LITERAL_TOOL must name the tool, such as \"labelmoments\""
#endif

using namespace shapemeasure;

namespace {

// Each program built here takes one of two courses, fixed at compile time by comparing kTool with
// labelmoments; any other name gives the outline course. Both check the argument count, read the
// image, run one pass of literal_labels.hpp over it and print from what that pass leaves. The
// first failure ends the course through ReportFailure, whose value main returns.
constexpr std::string_view kTool = LITERAL_TOOL;

// A text without a number gives 0 from strtod and is refused like a negative length. The negated
// comparison refuses NaN too, and isfinite refuses inf or 1e999.
Result<double> ParseUnitLength(const char* text) {
  const double length = std::strtod(text, nullptr);
  if (!(length > 0) || !std::isfinite(length)) return Error("bad unit length.");
  return length;
}

SumTable sum;
// One entry per 16-bit sample value, 0 to 65535, because BuildHull indexes it directly with each
// sample it tests.
std::uint8_t selected[65536];

int Moments(int argc, char** argv) {
  if (argc != 4) return ReportFailure(Error("usage : labelmoments TIFF unitX unitY"));
  ImageRequest request;
  request.size = request.bitsPerSample = request.pixels = true;
  auto image = literal::ReadImageFile(argv[1], request);
  if (!image) return ReportFailure(image.failure());
  const auto unitX = ParseUnitLength(argv[2]);
  if (!unitX) return ReportFailure(unitX.failure());
  const auto unitY = ParseUnitLength(argv[3]);
  if (!unitY) return ReportFailure(unitY.failure());

  literal::AccumulateLabelSums(image.value(), unitX.value(), unitY.value(), sum);
  // 8 bits give 256 labels and 16 bits give 65536, the same range the pass has just reset and
  // filled.
  const std::uint32_t labels = std::uint32_t{1} << image->bitsPerSample;
  for (std::uint32_t label = 0; label < labels; ++label) {
    const LabelSums& s = sum[label];
    if (s.n == 0) continue;
    const LabelMoments m = ComputeLabelMoments(s, unitX.value(), unitY.value());
    std::printf("%" PRIu32 "\t%" PRIu64 "\t%lg\t%lg\t%lg\t%lg\t%lg\n", label, s.n, m.mx, m.my,
                m.orientation, m.firstSpread, m.secondSpread);
  }
  // The printf results above go unchecked, so a failure of the output is reported here instead of
  // returning 0.
  if (auto status = FinishStandardOutput(); !status) return ReportFailure(status.failure());
  return 0;
}

int Outline(int argc, char** argv) {
  if (argc != 3) return ReportFailure(Error("usage : labelhull orgTIFF rangeList"));
  ImageRequest request;
  request.size = request.pixels = true;
  auto image = literal::ReadImageFile(argv[1], request);
  if (!image) return ReportFailure(image.failure());
  if (auto status = RangeList(argv[2], 65535, selected); !status)
    return ReportFailure(status.failure());

  Hull hull;
  try {
    hull = literal::BuildHull(image.value(), selected);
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

int main(int argc, char** argv) {
  if constexpr (kTool == "labelmoments")
    return Moments(argc, argv);
  else
    return Outline(argc, argv);
}
