// pointlist — reads a point file into the point list shared by the eight point tools.
//
// Input: the file argument and the dimension (3 for the meshaxes tools, 2 for the contouraxes
// tools). An argument whose first character is '-' means standard input (only that character is
// tested); anything else is a path, opened for reading. Standard input is read but never closed.
//
// Lines are read in pieces of at most 1023 characters (a longer line yields several pieces, each
// judged as a line of its own). A piece is a point when scanning it with "%lf %lf %lf %lf" (3D) or
// "%lf %lf %lf" (2D) converts exactly `dimension` values: one value more than the dimension is
// asked for, so a line with an extra number is skipped. Anything that is not a point is skipped
// silently. This is what lets the tools read each other's output: vertex lines are points, count
// and face lines are not. A read error ends the input like its end; the points read so far are
// kept.
//
// The input is read once, in blocks, and cut into the same pieces. Plain decimal fields are
// converted here; any other text of a piece (inf, nan, hexadecimal, a dangling sign or exponent
// mark, a value out of range) is scanned by the C library itself, so the values are those of the
// scan, bit for bit. For a regular file the size of the rest of the file bounds the number of
// points, and the arrays are sized once from it; their capacity can then exceed the point count
// several times over. When that much memory cannot be had, none of it is kept and the arrays grow
// as the points come instead, so that the reading needs no more memory than the growing arrays
// need, under any limit on it. The arrays come from LargeArrayAllocator (pages.hpp): a large one is
// mapped on large pages, and its capacity that stays unused is address space only, never made
// present beyond the large page holding the last value; a smaller one (under 256 KiB) is made
// present whole at once.
//
// Output: the point list, its arrays in input order, owned by the caller. The list may be empty.
//
// The searches read points through PointView, which borrows them in either of two layouts without
// copying: PointList's arrays (PointColumns, one array per coordinate) or the rows of an (n, D)
// array in C order (PointRows<D>, the coordinates of a point side by side, as NumPy holds them).
// The layout is a template argument, so each search is compiled once per layout and multiplies by
// no stride at run time: the programs, which read columns, read them as before (callgrind counts of
// the point tools on the bench's inputs within 1 % of those before the views).
//
// Failures:
//   Fault::kFileNotFound      the named file cannot be opened
//   Fault::kMemoryAllocation  a coordinate array cannot grow
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <ranges>
#include <span>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "core/pages.hpp"

namespace shapemeasure {

using CoordinateArray = std::vector<double, LargeArrayAllocator<double>>;

struct PointList {
  int dimension = 3;
  CoordinateArray x, y, z;  // z stays empty in 2D

  std::size_t size() const { return x.size(); }
  bool empty() const { return x.empty(); }
};

Result<PointList> ReadPointList(const char* fileArgument, int dimension);

// One coordinate of every point, borrowed: point k's at data()[k * Stride].
template <std::size_t Stride>
class Coordinates {
 public:
  Coordinates() = default;
  Coordinates(const double* first, std::size_t count) : first_(first), count_(count) {}
  // A contiguous array of the coordinate, such as a column of PointList.
  template <std::ranges::contiguous_range Column>
  requires(Stride == 1) Coordinates(const Column& column)
      : first_(std::ranges::data(column)), count_(std::ranges::size(column)) {}

  double operator[](std::size_t k) const { return first_[k * Stride]; }
  std::size_t size() const { return count_; }
  const double* data() const { return first_; }

 private:
  const double* first_ = nullptr;
  std::size_t count_ = 0;
};

// Points borrowed in place; z is empty in 2D. The points must outlive the view and stay unchanged
// while a search reads them.
template <std::size_t Stride>
struct PointView {
  Coordinates<Stride> x, y, z;

  PointView(Coordinates<Stride> x_, Coordinates<Stride> y_, Coordinates<Stride> z_ = {})
      : x(x_), y(y_), z(z_) {}
  // The columns of a PointList, or three spans of them: implicit, so that the searches take a
  // PointList itself as its columns.
  PointView(const PointList& list) requires(Stride == 1) : x(list.x), y(list.y), z(list.z) {}
  PointView(const std::array<std::span<const double>, 3>& columns) requires(Stride == 1)
      : x(columns[0]), y(columns[1]), z(columns[2]) {}

  std::size_t size() const { return x.size(); }
  bool empty() const { return x.size() == 0; }
};

using PointColumns = PointView<1>;
template <std::size_t D>
using PointRows = PointView<D>;

// The n rows of an (n, D) array in C order, row k's coordinates at rows[k * D] onwards.
template <std::size_t D>
PointRows<D> RowsOf(const double* rows, std::size_t n) {
  return {{rows, n}, {rows + 1, n}, {D == 3 ? rows + 2 : nullptr, D == 3 ? n : 0}};
}

// The reading itself, on a stream the caller opened and closes.
Result<PointList> ReadPointList(std::FILE* stream, int dimension);

}  // namespace shapemeasure
