#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fuzz_io.hpp"
#include "fuzz_targets.hpp"
#include "image/rif.hpp"
#include "image_outcome.hpp"
#include "reference/literal_rif.hpp"

namespace shapemeasure {

namespace {

constexpr ImageRequest kEverything{.size = true,
                                   .bitsPerSample = true,
                                   .pixels = true,
                                   .description = true,
                                   .memoryLimit = kFuzzMemoryLimit};

// The line of one of the faults, led by path.
template <class Faults>
bool IsLine(std::string_view line, const std::string& path, Faults&& faults) {
  for (std::size_t i = 0; i < kFaultCount; ++i) {
    const auto fault = static_cast<Fault>(i);
    if (faults(fault) && line == Failure(fault, path).message()) return true;
  }
  return false;
}

// Holds the reader to its own lines; both readers are, since their outcomes must be equal.
ImageOutcome ReadChecked(const std::string& path) {
  const auto warning = [&](std::string_view line) {
    CheckFuzzProperty(IsLine(line, path, IsReaderWarning),
                      "a warning is one of the reader's warning lines");
  };
  ImageOutcome outcome = ReadImageOutcome(ReadImageFile, path, kEverything, warning);
  if (!outcome.ok())
    CheckFuzzProperty(IsLine(outcome.failure, path, IsReaderFailure),
                      "a failure is one of the reader's messages");
  return outcome;
}

// The literal reader's refusals of the kinds of files that only the reader takes (other
// compressions, tiles in place of strips, 8-byte offsets): there the reader may go further, so the
// two are compared only on what the literal reader accepts or refuses for another reason.
bool OnlyTheReaderTakes(Fault fault) {
  return fault == Fault::kUnknownCompression || fault == Fault::kMissingStripOffset ||
         fault == Fault::kBadMagicNumber;
}
bool BadBits(Fault fault) { return fault == Fault::kBadBitsPerSample; }

// The file read band by band, as the label tools read it: the same lines on standard error and,
// when the reading succeeds, bands from the top row down that together are the whole image.
void CheckBandReading(const std::string& path, const ImageOutcome& whole) {
  ImageOutcome banded;
  std::int32_t next = 0;  // the first row the next band must start at
  bool inOrder = true;
  auto image = ReadImageRows(
      path, kEverything,
      [&](const auto& band) {
        inOrder = inOrder && band.first == next;
        next = band.first + band.height;
        for (std::int32_t i = 0; i < band.height; ++i) {
          const auto row = band.Row(i);
          if constexpr (sizeof(row[0]) == 2)
            banded.samples.insert(banded.samples.end(), row.begin(), row.end());
          else
            banded.wideSamples.insert(banded.wideSamples.end(), row.begin(), row.end());
        }
      },
      [&](std::string_view line) { banded.warnings += line; });
  if (!image) {
    banded.failure = image.failure().message();
    CheckFuzzProperty(banded.Log() == whole.Log(), "band by band, the same lines as whole");
    return;
  }
  banded.width = image->width;
  banded.height = image->height;
  banded.bits = image->bitsPerSample;
  banded.description = std::move(image->description);
  CheckFuzzProperty(inOrder && next == banded.height, "the bands cover the rows in order");
  CheckFuzzProperty(banded == whole, "band by band, the image read whole");
}

}  // namespace

void FuzzImageReader(const std::uint8_t* data, std::size_t size) {
  // The reader opens a path.
  static InputFile file;
  const std::string& path = file.Write(data, size);
  const ImageOutcome reading = ReadChecked(path);
  const ImageOutcome literal = ReadImageOutcome(literal::ReadImageFile, path, kEverything);
  // Samples of 32 and 64 bits are the reader's own too: the literal reader stops at their bits.
  const bool wideForLiteral =
      IsLine(literal.failure, path, BadBits) && reading.failure != literal.failure;
  if (!wideForLiteral && (literal.ok() || !IsLine(literal.failure, path, OnlyTheReaderTakes))) {
    CheckFuzzProperty(reading.Log() == literal.Log(),
                      "the warnings and message are the literal reader's");
    CheckFuzzProperty(reading == literal, "the image is sample for sample the literal reader's");
  }
  CheckBandReading(path, reading);
  if (!reading.ok()) return;
  CheckFuzzProperty(reading.width > 0 && reading.height > 0, "the size is positive");
  const bool wide = reading.bits == 32 || reading.bits == 64;
  CheckFuzzProperty((reading.bits >= 1 && reading.bits <= 16) || wide,
                    "the bits per sample are 1 to 16, 32 or 64");
  const auto count =
      static_cast<std::uint64_t>(reading.width) * static_cast<std::uint64_t>(reading.height);
  const std::uint64_t narrowCount = reading.samples.size(), wideCount = reading.wideSamples.size();
  CheckFuzzProperty(
      (wide ? wideCount : narrowCount) == count && (wide ? narrowCount : wideCount) == 0,
      "the image holds height rows of width samples, in the block of its width");
  if (wide) {
    CheckFuzzProperty(
        reading.bits == 64 || std::all_of(reading.wideSamples.begin(), reading.wideSamples.end(),
                                          [](std::uint64_t s) { return s >> 32 == 0; }),
        "every 32-bit sample is below 2^32");
    return;
  }
  const auto limit = std::uint32_t{1} << reading.bits;
  CheckFuzzProperty(std::all_of(reading.samples.begin(), reading.samples.end(),
                                [limit](std::uint16_t s) { return s < limit; }),
                    "every sample is below 2^bits");
}

}  // namespace shapemeasure
