#include <array>
#include <cstring>
#include <vector>

#include "fuzz_io.hpp"
#include "fuzz_targets.hpp"
#include "labelhull/hull.hpp"
#include "labelmoments/moments.hpp"
#include "literal_labels.hpp"
#include "rif.hpp"

namespace {

// Units whose repeated addition rounds, so that a pass adding in another order shows.
constexpr double kUnitX = 0.1;
constexpr double kUnitY = 0.3;

SumTable sums;
SumTable literalSums;

struct Selections {
  std::array<std::uint8_t, 65536> every, odd, none;
  Selections() {
    every.fill(1);
    none.fill(0);
    for (std::size_t label = 0; label < odd.size(); ++label) odd[label] = label % 2;
  }
};

}  // namespace

void FuzzLabelPasses(const std::uint8_t* data, std::size_t size) {
  static InputFile file;
  static const Selections selections;
  const auto image = ReadImageFile(
      file.Write(data, size),
      {.size = true, .bitsPerSample = true, .pixels = true, .memoryLimit = kFuzzLabelMemoryLimit},
      [](std::string_view) {});
  if (!image || image->bitsPerSample > 16) return;

  AccumulateLabelSums(image.value(), kUnitX, kUnitY, sums);
  literal::AccumulateLabelSums(image.value(), kUnitX, kUnitY, literalSums);
  const std::size_t used = std::size_t{1} << image->bitsPerSample;
  CheckFuzzProperty(std::memcmp(sums.data(), literalSums.data(), used * sizeof(LabelSums)) == 0,
                    "every label's sums are bit for bit those of the literal pass");

  for (const auto* selected : {&selections.every, &selections.odd, &selections.none}) {
    CheckFuzzProperty(HullVertices(BuildHull(image.value(), *selected)) ==
                          HullVertices(literal::BuildHull(image.value(), *selected)),
                      "the outline is the literal pass's");
  }
}
