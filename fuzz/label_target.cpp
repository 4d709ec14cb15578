#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

#include "fuzz_io.hpp"
#include "fuzz_targets.hpp"
#include "image/rif.hpp"
#include "image/rl.hpp"
#include "labels/hull.hpp"
#include "labels/moments.hpp"
#include "reference/literal_labels.hpp"

namespace shapemeasure {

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

// The passes for wide samples against the literal ones over the same image with each label
// replaced by its rank among the labels that occur (when at most 65536 do): the ranks keep every
// run, row and order of labels, so the hashed sums must be the literal table's record by record,
// in the order of the ranks, and the outline selected by ranges that of the ranks' flags.
template <class Sample>
void CheckWidePasses(const LabelRowBand<Sample>& rows, const Selections& selections) {
  const std::size_t count =
      static_cast<std::size_t>(rows.width) * static_cast<std::size_t>(rows.height);
  std::vector<std::uint64_t> labels(rows.samples, rows.samples + count);
  std::sort(labels.begin(), labels.end());
  labels.erase(std::unique(labels.begin(), labels.end()), labels.end());
  if (labels.size() > 65536) return;
  LabelImage ranked;
  ranked.width = rows.width;
  ranked.height = rows.height;
  ranked.bitsPerSample = 16;
  for (std::size_t k = 0; k < count; ++k)
    ranked.samples.push_back(static_cast<std::uint16_t>(
        std::lower_bound(labels.begin(), labels.end(), rows.samples[k]) - labels.begin()));

  LabelSumMap hashed;
  AccumulateLabelSums(rows, kUnitX, kUnitY, hashed);
  literal::AccumulateLabelSums(ranked, kUnitX, kUnitY, literalSums);
  CheckFuzzProperty(hashed.size() == labels.size(), "every label that occurs has a record");
  std::size_t rank = 0;
  hashed.ForEachAscending([&](std::uint64_t label, const LabelSums& s) {
    CheckFuzzProperty(
        label == labels[rank] && std::memcmp(&s, &literalSums[rank], sizeof(LabelSums)) == 0,
        "the hashed sums are, label by label in ascending order, the literal ones");
    ++rank;
  });

  for (const auto* selected : {&selections.every, &selections.odd, &selections.none}) {
    std::vector<ValueRange> ranges;
    for (std::size_t k = 0; k < labels.size(); ++k)
      if ((*selected)[k]) ranges.push_back({labels[k], labels[k]});
    MergeRanges(ranges);
    CheckFuzzProperty(HullVertices(BuildHull(rows, std::span<const ValueRange>(ranges))) ==
                          HullVertices(literal::BuildHull(ranked, *selected)),
                      "the outline of the ranges is the literal pass's over the ranks");
  }
}

}  // namespace

void FuzzLabelPasses(const std::uint8_t* data, std::size_t size) {
  static InputFile file;
  static const Selections selections;
  const auto image = ReadImageFile(
      file.Write(data, size),
      {.size = true, .bitsPerSample = true, .pixels = true, .memoryLimit = kFuzzLabelMemoryLimit},
      [](std::string_view) {});
  if (!image) return;
  if (image->bitsPerSample > 16) {
    VisitLabelRows(image.value(), [&]<class Rows>(const Rows& rows) {
      if constexpr (!std::is_same_v<Rows, LabelImage>) CheckWidePasses(rows, selections);
    });
    return;
  }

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

}  // namespace shapemeasure
