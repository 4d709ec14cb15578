// The label tools' per-pixel passes as first written, kept as the reference for the fast ones: the
// moment sums indexed through the table for every pixel with x formed anew in every row, and the
// row extents of the hull found by scanning each row from both ends through the selection table.
// What follows a pass (the moments from the sums, the outline from the chains) is shared.
#pragma once

#include <cstdint>
#include <span>

#include "labels/hull.hpp"
#include "labels/moments.hpp"

namespace shapemeasure {

namespace literal {

template <class Image>
void AccumulateLabelSums(const Image& image, double unitX, double unitY, SumTable& sum) {
  const std::size_t used = std::size_t{1} << image.bitsPerSample;
  for (std::size_t label = 0; label < used; ++label) sum[label] = {};
  double y = 0.5 * unitY;
  for (decltype(image.height) i = 0; i < image.height; ++i) {
    const double yy = y * y;
    double x = 0.5 * unitX;
    for (const std::uint16_t sample : image.Row(i)) {
      LabelSums& s = sum[sample];
      s.n += 1;
      s.sx += x;
      s.sxx += x * x;
      s.sy += y;
      s.syy += yy;
      s.sxy += x * y;
      x = x + unitX;
    }
    y = y + unitY;
  }
}

template <class Image>
Hull BuildHull(const Image& image, std::span<const std::uint8_t> selected) {
  Hull hull;
  const auto height = static_cast<std::size_t>(image.height);
  for (auto* chain : {&hull.left, &hull.right}) {
    chain->xs.resize(height + 1);
    chain->ys.resize(height + 1);
  }
  for (std::size_t i = 0; i < height; ++i) {
    const auto row = image.Row(static_cast<decltype(image.height)>(i));
    std::size_t jmin = 0;
    while (jmin < row.size() && !selected[row[jmin]]) ++jmin;
    if (jmin == row.size()) continue;
    std::size_t jmax = row.size() - 1;
    while (!selected[row[jmax]]) --jmax;

    const auto y = static_cast<std::int64_t>(i);
    const auto left = static_cast<std::int64_t>(jmin);
    const auto mirroredRight = -static_cast<std::int64_t>(jmax);
    if (hull.empty) {
      hull.empty = false;
      hull.left.xs[0] = hull.left.xs[1] = left;
      hull.right.xs[0] = hull.right.xs[1] = mirroredRight;
      hull.left.ys[0] = hull.right.ys[0] = y;
      hull.left.ys[1] = hull.right.ys[1] = y + 1;
      hull.left.last = hull.right.last = 1;
      continue;
    }
    hull.left.last = Append(hull.left.last, hull.left.xs, hull.left.ys, left, y);
    hull.right.last = Append(hull.right.last, hull.right.xs, hull.right.ys, mirroredRight, y);
  }
  return hull;
}

}  // namespace literal

}  // namespace shapemeasure
