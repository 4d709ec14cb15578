// The convex outline of the selected pixels of a label image, on the grid of pixel corners.
//
// Pixel (row i, column j) is the unit square [j, j + 1] × [i, i + 1]. Each row with a selected
// pixel contributes its leftmost column jmin and its rightmost column jmax: the corners (jmin, i),
// (jmin, i + 1) to the left chain and (jmax + 1, i), (jmax + 1, i + 1) to the right chain. The
// right chain stores each x mirrored as 1 − x, which makes it a left chain too, so Append keeps
// both convex. Cross products are formed in 64 bits, so no image the reader accepts overflows them.
//
// Chain invariants after every row: index 0 (the top corner of the first selected row) is never
// removed; y strictly increases along a chain, so a chain never holds more than height + 1
// vertices; every inner vertex is a strict turn, so no vertex is collinear with its neighbours.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "image/rl.hpp"

namespace shapemeasure {

struct Chain {
  std::vector<std::int64_t> xs, ys;
  std::size_t last = 0;  // index of the last vertex
};

// Adds the row's corners (x, row) and (x, row + 1) to a chain; returns the new last index.
inline std::size_t Append(std::size_t last, std::span<std::int64_t> xs, std::span<std::int64_t> ys,
                          std::int64_t x, std::int64_t row) {
  // Drops the chain's last vertex t while it does not lie strictly outside the line from the
  // vertex before it to (x, y); equality drops it, so collinear vertices go.
  auto pop = [&](std::size_t t, std::int64_t y) {
    while (t > 0 && (xs[t - 1] - x) * (ys[t] - y) >= (xs[t] - x) * (ys[t - 1] - y)) --t;
    return t;
  };
  const std::size_t t = pop(last, row);
  xs[t + 1] = x;
  ys[t + 1] = row;
  if (x < xs[t]) {
    // The row reaches further out than the chain: both of its corners are vertices.
    xs[t + 2] = x;
    ys[t + 2] = row + 1;
    return t + 2;
  }
  const std::size_t s = pop(t, row + 1);
  xs[s + 1] = x;
  ys[s + 1] = row + 1;
  return s + 1;
}

struct Hull {
  bool empty = true;
  Chain left, right;  // right holds mirrored x values (1 − x)
};

// Adds row y, whose selected pixels run from column jmin to column jmax, below the rows added so
// far. Each chain's arrays have room for two vertices past its last one, the most a row adds.
inline void AddRow(Hull& hull, std::int64_t y, std::int64_t jmin, std::int64_t jmax) {
  const std::int64_t left = jmin;
  const std::int64_t mirroredRight = -jmax;
  if (hull.empty) {
    hull.empty = false;
    hull.left.xs[0] = hull.left.xs[1] = left;
    hull.right.xs[0] = hull.right.xs[1] = mirroredRight;
    hull.left.ys[0] = hull.right.ys[0] = y;
    hull.left.ys[1] = hull.right.ys[1] = y + 1;
    hull.left.last = hull.right.last = 1;
    return;
  }
  hull.left.last = Append(hull.left.last, hull.left.xs, hull.left.ys, left, y);
  hull.right.last = Append(hull.right.last, hull.right.xs, hull.right.ys, mirroredRight, y);
}

// The row scans look up eight samples per step and test them together, so a row without a
// selected pixel costs one branch per eight samples.
constexpr std::size_t kScanStep = 8;

template <class Sample>
bool AnySelected(const Sample* samples, const std::uint8_t* selected) {
  unsigned any = 0;
  for (std::size_t k = 0; k < kScanStep; ++k) any |= selected[samples[k]];
  return any != 0;
}

// The first column of the row whose label is selected, or row.size() when there is none.
template <class Sample>
std::size_t FirstSelected(std::span<const Sample> row, std::span<const std::uint8_t> selected) {
  const Sample* const samples = row.data();
  std::size_t j = 0;
  while (j + kScanStep <= row.size() && !AnySelected(samples + j, selected.data())) j += kScanStep;
  while (j < row.size() && !selected[samples[j]]) ++j;
  return j;
}

// The last column of the row whose label is selected, given that column first is one.
template <class Sample>
std::size_t LastSelected(std::span<const Sample> row, std::span<const std::uint8_t> selected,
                         std::size_t first) {
  const Sample* const samples = row.data();
  std::size_t end = row.size();  // columns from end on hold no selected label
  while (end >= first + kScanStep && !AnySelected(samples + end - kScanStep, selected.data()))
    end -= kScanStep;
  while (!selected[samples[end - 1]]) --end;
  return end - 1;
}

// The first and last selected column of a row; first is row.size() when the row has none.
struct RowExtent {
  std::size_t first, last;
};

// The outline built a row at a time, rows arriving in order from the top (a whole image, or the
// bands of ReadImageRows one after the other). The chains' arrays, of height + 1 vertices, are
// allocated by the constructor (std::bad_alloc escapes to the caller).
class HullBuilder {
 public:
  explicit HullBuilder(std::size_t height) {
    for (auto* chain : {&hull_.left, &hull_.right}) {
      chain->xs.resize(height + 1);
      chain->ys.resize(height + 1);
    }
  }

  // Rows of samples of up to 16 bits, selected by a flag for every value (as BuildHull below).
  template <class Image>
  void AddRows(const Image& image, std::int64_t first, std::span<const std::uint8_t> selected);
  // Rows of samples of any width, selected by ranges (as BuildHull below).
  template <class Image>
  void AddRows(const Image& image, std::int64_t first, std::span<const ValueRange> ranges);

  const Hull& hull() const { return hull_; }
  Hull Take() && { return std::move(hull_); }

 private:
  // Rows first to first + image.height - 1 of the whole: extentOf(row) gives a row's extent, and a
  // row without a selected pixel adds nothing.
  template <class Image, class ExtentOf>
  void AddRowsWith(const Image& image, std::int64_t first, ExtentOf&& extentOf) {
    const auto height = static_cast<std::size_t>(image.height);
    for (std::size_t i = 0; i < height; ++i) {
      const auto row = image.Row(static_cast<decltype(image.height)>(i));
      const RowExtent extent = extentOf(row);
      if (extent.first == row.size()) continue;
      AddRow(hull_, first + static_cast<std::int64_t>(i), static_cast<std::int64_t>(extent.first),
             static_cast<std::int64_t>(extent.last));
    }
  }

  Hull hull_;
};

template <class Image>
void HullBuilder::AddRows(const Image& image, std::int64_t first,
                          std::span<const std::uint8_t> selected) {
  AddRowsWith(image, first, [&](const auto& row) {
    const std::size_t start = FirstSelected(row, selected);
    return RowExtent{start, start == row.size() ? start : LastSelected(row, selected, start)};
  });
}

// One range (the usual selection) is tested with one comparison; more are searched by bisection.
template <class Image>
void HullBuilder::AddRows(const Image& image, std::int64_t first,
                          std::span<const ValueRange> ranges) {
  if (ranges.empty()) return;  // nothing selected
  const auto extentWhere = [&](auto isSelected) {
    AddRowsWith(image, first, [&](const auto& row) {
      std::size_t start = 0;
      while (start < row.size() && !isSelected(row[start])) ++start;
      if (start == row.size()) return RowExtent{start, start};
      std::size_t last = row.size() - 1;
      while (!isSelected(row[last])) --last;
      return RowExtent{start, last};
    });
  };
  if (ranges.size() == 1) {
    // Unsigned wrap-around puts every value below `from` above the span.
    const std::uint64_t from = ranges[0].from, span = ranges[0].to - ranges[0].from;
    return extentWhere([=](std::uint64_t value) { return value - from <= span; });
  }
  extentWhere([&](std::uint64_t value) {
    // The first range ending at or after the value holds it, when it starts at or before it.
    const auto range =
        std::lower_bound(ranges.begin(), ranges.end(), value,
                         [](const ValueRange& r, std::uint64_t v) { return r.to < v; });
    return range != ranges.end() && range->from <= value;
  });
}

// image: anything with height, width and Row(i) giving a span of unsigned samples of up to 16
// bits. selected: a flag for every value the samples take (65536 flags serve any such image).
template <class Image>
Hull BuildHull(const Image& image, std::span<const std::uint8_t> selected) {
  HullBuilder builder(static_cast<std::size_t>(image.height));
  builder.AddRows(image, 0, selected);
  return std::move(builder).Take();
}

// The same for samples of any unsigned width, selected by ranges: sorted, disjoint and not
// touching, as RangeListRanges gives them. No ranges select nothing, and take no chains.
template <class Image>
Hull BuildHull(const Image& image, std::span<const ValueRange> ranges) {
  if (ranges.empty()) return Hull{};
  HullBuilder builder(static_cast<std::size_t>(image.height));
  builder.AddRows(image, 0, ranges);
  return std::move(builder).Take();
}

// The hull of every label of the image, in one pass over it: each row's runs give every label in
// the row its first and last column, and the row is then added to the hull of each label it held,
// as BuildHull adds the rows of a selection of that label alone (so the hulls are the same). A
// label's chains grow with the rows it spans rather than with the image. The hulls come in
// ascending order of the label; std::bad_alloc escapes to the caller.
struct LabelHull {
  std::uint64_t label;
  Hull hull;
};

template <class Image>
std::vector<LabelHull> BuildHulls(const Image& image) {
  struct Extent {
    std::int64_t row = -1;  // the last row the label was seen in
    std::size_t first = 0, last = 0;
  };
  std::vector<LabelHull> hulls;
  std::vector<Extent> extents;
  std::unordered_map<std::uint64_t, std::size_t> indexOf;
  std::vector<std::size_t> inRow;  // the labels of the current row, by index
  for (decltype(image.height) i = 0; i < image.height; ++i) {
    const auto row = image.Row(i);
    const auto y = static_cast<std::int64_t>(i);
    for (std::size_t j = 0; j < row.size();) {
      const std::uint64_t label = row[j];
      std::size_t end = j + 1;
      while (end < row.size() && row[end] == label) ++end;
      const auto [entry, added] = indexOf.try_emplace(label, hulls.size());
      if (added) {
        hulls.push_back({label, Hull{}});
        extents.emplace_back();
      }
      Extent& extent = extents[entry->second];
      if (extent.row != y) {
        extent.row = y;
        extent.first = j;
        inRow.push_back(entry->second);
      }
      extent.last = end - 1;
      j = end;
    }
    for (const std::size_t k : inRow) {
      Hull& hull = hulls[k].hull;
      for (Chain* chain : {&hull.left, &hull.right}) {
        if (chain->xs.size() < chain->last + 3) {
          chain->xs.resize(2 * chain->last + 3);
          chain->ys.resize(2 * chain->last + 3);
        }
      }
      AddRow(hull, y, static_cast<std::int64_t>(extents[k].first),
             static_cast<std::int64_t>(extents[k].last));
    }
    inRow.clear();
  }
  std::sort(hulls.begin(), hulls.end(),
            [](const LabelHull& a, const LabelHull& b) { return a.label < b.label; });
  return hulls;
}

struct Vertex {
  std::int64_t x, y;
  bool operator==(const Vertex&) const = default;
};

// The outline in printing order: the left chain from top to bottom, then the right chain from
// bottom to top with its x values restored. The first vertex is not repeated.
inline std::vector<Vertex> HullVertices(const Hull& hull) {
  std::vector<Vertex> vertices;
  if (hull.empty) return vertices;
  for (std::size_t k = 0; k <= hull.left.last; ++k)
    vertices.push_back({hull.left.xs[k], hull.left.ys[k]});
  for (std::size_t k = hull.right.last + 1; k-- > 0;)
    vertices.push_back({1 - hull.right.xs[k], hull.right.ys[k]});
  return vertices;
}

}  // namespace shapemeasure
