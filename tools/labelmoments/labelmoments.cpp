// labelmoments TIFF unitX unitY: count, centroid, orientation and spreads of every label of a label
// image, in the physical units of a pixel.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "core/error.hpp"
#include "core/program.hpp"
#include "image/rif.hpp"
#include "labels/moments.hpp"

using namespace shapemeasure;

namespace {

constexpr Program kProgram{
    "labelmoments", "TIFF unitX unitY",
    "count, centroid, orientation and spreads of every label of a label image"};

// atof's conversion, then the check of a length.
Result<double> ParseUnitLength(const char* text) {
  return CheckUnitLength(std::strtod(text, nullptr));
}

void PrintLabel(std::uint64_t label, const LabelSums& s, double unitX, double unitY) {
  char line[kLabelLineBytes];
  const std::size_t length =
      FormatLabelLine(line, label, s.n, ComputeLabelMoments(s, unitX, unitY));
  std::fwrite(line, 1, length, stdout);
}

// Runs step, and tells whether it had the memory it asked for: the records throw std::bad_alloc
// or std::length_error when they cannot be had.
template <class Step>
bool HadMemory(Step&& step) {
  try {
    step();
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return false;
}

int Run(int argc, char** argv) {
  if (auto done = StartProgram(kProgram, argc, argv, 3)) return *done;
  ImageRequest request;
  request.size = request.bitsPerSample = request.pixels = true;
  // The sums are formed strip by strip as the image is read, but every message keeps its place:
  // the image's first, then the unit lengths', then a failed allocation's. Until they are known to
  // be good the strips are still read to the end, for the image's own warnings and failures.
  const auto unitX = ParseUnitLength(argv[2]);
  const auto unitY = ParseUnitLength(argv[3]);
  const bool summing = unitX && unitY;
  LabelRecords records(summing ? unitX.value() : 1, summing ? unitY.value() : 1);
  bool allocationFailed = false;
  auto image = ReadImageRows(argv[1], request, [&]<class Sample>(const LabelRowBand<Sample>& rows) {
    if (!summing || allocationFailed) return;
    allocationFailed = !HadMemory([&] { records.Add(rows); });
  });
  if (!image) return ReportFailure(image.failure());
  if (!unitX) return ReportFailure(unitX.failure());
  if (!unitY) return ReportFailure(unitY.failure());
  if (allocationFailed) return ReportFailure(Failure(Fault::kMemoryAllocation));

  // Every record is had, and the labels sorted, before the first line is printed.
  const bool printed = HadMemory([&] {
    records.ForEachAscending([&](std::uint64_t label, const LabelSums& s) {
      PrintLabel(label, s, unitX.value(), unitY.value());
    });
  });
  if (!printed) return ReportFailure(Failure(Fault::kMemoryAllocation));
  if (auto status = FinishStandardOutput(); !status) return ReportFailure(status.failure());
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return Run(argc, argv); }
