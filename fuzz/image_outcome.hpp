// image_outcome — what one reading of a label image said and delivered, in one form for the
// library's reader and the literal reader, so that the image target and the differential tests
// compare the two whole: the same warnings in the same order, the same failure, or the same image.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/rif.hpp"

namespace shapemeasure {

struct ImageOutcome {
  std::string warnings;  // every warning line, in order
  std::string failure;   // the failure's message; empty when the image was delivered
  std::int32_t width = 0, height = 0;
  int bits = 0;
  std::optional<std::string> description;
  std::vector<std::uint16_t> samples;      // of 1 to 16 bits
  std::vector<std::uint64_t> wideSamples;  // of 32 or 64 bits

  bool ok() const { return failure.empty(); }
  // All that the reading writes on standard error, in order.
  std::string Log() const { return warnings + failure; }
  bool operator==(const ImageOutcome&) const = default;
};

// read is either reader's ReadImageFile. Each warning line is also shown to seeWarning, when given,
// at the moment it arises.
template <class Read>
ImageOutcome ReadImageOutcome(Read read, const std::string& path, const ImageRequest& request,
                              const WarningSink& seeWarning = {}) {
  ImageOutcome outcome;
  auto image = read(path, request, [&](std::string_view line) {
    if (seeWarning) seeWarning(line);
    outcome.warnings += line;
  });
  if (!image) {
    outcome.failure = image.failure().message();
    return outcome;
  }
  outcome.width = image->width;
  outcome.height = image->height;
  outcome.bits = image->bitsPerSample;
  outcome.description = std::move(image->description);
  outcome.samples.assign(image->samples.begin(), image->samples.end());
  if constexpr (requires { image->samples32; }) {
    outcome.wideSamples.assign(image->samples32.begin(), image->samples32.end());
    outcome.wideSamples.insert(outcome.wideSamples.end(), image->samples64.begin(),
                               image->samples64.end());
  }
  return outcome;
}

}  // namespace shapemeasure
