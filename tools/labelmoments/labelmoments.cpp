// labelmoments TIFF unitX unitY: count, centroid, orientation and spreads of every label of a label
// image, in the physical units of a pixel.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>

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

void PrintLabel(std::uint64_t label, const LabelSums& s, double unitX, double unitY) {
  char line[kLabelLineBytes];
  const std::size_t length =
      FormatLabelLine(line, label, s.n, ComputeLabelMoments(s, unitX, unitY));
  std::fwrite(line, 1, length, stdout);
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

  if (image->bitsPerSample <= 16) {
    AccumulateLabelSums(image.value(), unitX.value(), unitY.value(), sum);
    const std::uint32_t labels = std::uint32_t{1} << image->bitsPerSample;
    for (std::uint32_t label = 0; label < labels; ++label)
      if (sum[label].n != 0) PrintLabel(label, sum[label], unitX.value(), unitY.value());
  } else {
    // Every record is had, and the labels sorted, before the first line is printed.
    LabelSumMap sums;
    try {
      VisitLabelRows(image.value(), [&](const auto& rows) {
        AccumulateLabelSums(rows, unitX.value(), unitY.value(), sums);
      });
      sums.ForEachAscending([&](std::uint64_t label, const LabelSums& s) {
        PrintLabel(label, s, unitX.value(), unitY.value());
      });
    } catch (const std::bad_alloc&) {
      return ReportFailure(Error("memory allocation error."));
    } catch (const std::length_error&) {
      return ReportFailure(Error("memory allocation error."));
    }
  }
  if (auto status = FinishStandardOutput(); !status) return ReportFailure(status.failure());
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return Run(argc, argv); }
