// labelmoments TIFF unitX unitY: count, centroid, orientation and spreads of every label of a label
// image, in the physical units of a pixel.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "error.hpp"
#include "moments.hpp"
#include "rif.hpp"

namespace {

// atof's conversion; zero, negative and non-finite lengths are refused.
Result<double> ParseUnitLength(const char* text) {
  const double length = std::strtod(text, nullptr);
  if (!(length > 0) || !std::isfinite(length)) return Error("bad unit length.");
  return length;
}

SumTable sum;  // static: 65536 records are too large for the stack

int Run(int argc, char** argv) {
  if (argc != 4) return ReportFailure(Error("usage : labelmoments TIFF unitX unitY"));
  ImageRequest request;
  request.size = request.bitsPerSample = request.pixels = true;
  // The image is read before the unit lengths are looked at, so its messages come first.
  auto image = ReadImageFile(argv[1], request);
  if (!image) return ReportFailure(image.failure());
  const auto unitX = ParseUnitLength(argv[2]);
  if (!unitX) return ReportFailure(unitX.failure());
  const auto unitY = ParseUnitLength(argv[3]);
  if (!unitY) return ReportFailure(unitY.failure());

  AccumulateLabelSums(image.value(), unitX.value(), unitY.value(), sum);
  const std::uint32_t labels = std::uint32_t{1} << image->bitsPerSample;
  for (std::uint32_t label = 0; label < labels; ++label) {
    const LabelSums& s = sum[label];
    if (s.n == 0) continue;
    const LabelMoments m = ComputeLabelMoments(s, unitX.value(), unitY.value());
    std::printf("%" PRIu32 "\t%" PRIu64 "\t%lg\t%lg\t%lg\t%lg\t%lg\n", label, s.n, m.mx, m.my,
                m.orientation, m.firstSpread, m.secondSpread);
  }
  if (auto status = FinishStandardOutput(); !status) return ReportFailure(status.failure());
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return Run(argc, argv); }
