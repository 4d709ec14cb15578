// The label-image reader as first written, kept as the reference that the library's reader must
// match: every byte through one decoder call, 16-bit samples through the bit buffer, the sample
// block grown one sample at a time. Same request, warnings and failures as ReadImageFile; the
// differential tests compare the two and the benchmarks time them side by side.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "image/rif.hpp"

namespace shapemeasure {

namespace literal {

struct LabelImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  int bitsPerSample = 0;
  std::optional<std::string> description;
  std::vector<std::uint16_t> samples;
  std::span<const std::uint16_t> Row(std::int32_t row) const;
};

Result<LabelImage> ReadImageFile(const std::string& path, const ImageRequest& request,
                                 const WarningSink& warn = WriteWarningToStandardError);

}  // namespace literal

}  // namespace shapemeasure
