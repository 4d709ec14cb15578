// Labels chosen against the first hash of LabelSumMap (the Fibonacci hash: the label times
// LabelSumMap::kFibonacci, its top bits the slot), so that they all fall in one run of slots at
// every size of the table: a map that kept that hash would walk the whole run for each new label.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "labels/moments.hpp"

namespace shapemeasure {

// `count` distinct labels, ascending and not 0: below 2^32 when `wide` is false, else anywhere in
// 64 bits. Each label times kFibonacci (mod 2^64) is below count·2^33 (below 2^32 when wide): in a
// table of 2^b slots their hashes take the first count·2^(b-31) slots, far fewer than the labels.
inline std::vector<std::uint64_t> CollidingLabels(std::size_t count, bool wide) {
  constexpr std::uint64_t kMultiplier = LabelSumMap::kFibonacci;
  std::vector<std::uint64_t> labels;
  if (wide) {
    // The labels whose products are 1, 2, 3, ...: multiples of the multiplier's inverse mod 2^64.
    std::uint64_t inverse = kMultiplier;  // Newton's step doubles the correct low bits
    for (int step = 0; step < 6; ++step) inverse *= 2 - kMultiplier * inverse;
    for (std::uint64_t k = 1; k <= count; ++k) labels.push_back(k * inverse);
    std::sort(labels.begin(), labels.end());
    return labels;
  }
  // Below 2^32, the labels whose products fall below `window` are about window / 2^32 of all:
  // twice as many as needed. They come in order by the steps between them, which take few values
  // (the steps s whose own product lies within the window of 0, either side).
  const std::uint64_t window = std::uint64_t{count} << 33;
  const auto product = [](std::uint64_t label) { return label * kMultiplier; };
  const std::uint64_t longest = 8 * (std::uint64_t{1} << 32) / (2 * count) + 8;
  std::vector<std::uint64_t> steps;
  for (std::uint64_t s = 1; s <= longest; ++s)
    if (product(s) + window < 2 * window) steps.push_back(s);
  std::uint64_t label = 1;
  while (product(label) >= window) ++label;
  while (labels.size() < count) {
    if (label >> 32 != 0) std::abort();  // the window holds too few labels below 2^32
    labels.push_back(label);
    const std::uint64_t at = product(label);
    std::size_t k = 0;
    while (k < steps.size() && at + product(steps[k]) >= window) ++k;
    if (k == steps.size()) std::abort();  // no step stays in the window
    label += steps[k];
  }
  return labels;
}

}  // namespace shapemeasure
