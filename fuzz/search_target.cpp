#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "fuzz_targets.hpp"
#include "points/box_search.hpp"
#include "points/diameter_box.hpp"
#include "points/diameter_rectangle.hpp"
#include "points/rectangle_search.hpp"
#include "reference/literal_points.hpp"

namespace shapemeasure {

namespace {

// Steps in radians: coarse enough that the literal searches, a pass over every point per
// direction, stay fast; fine enough that the searches' direction cells and extreme finder are made.
constexpr std::array<double, 8> kSteps = {
    0.7, 0.3, 0.2, 0.1, 0.05, 0.0349065850398865915, 0.0174532925199432958, 1.3};

// Whether two results are the same: both are plain structs of doubles, each the same bits, so every
// printed number and the sign of a zero follow; or both NaN, since which operand's NaN an operation
// passes on (its sign and payload) is the compiler's choice, not the formula's.
template <class T>
bool Same(const T& a, const T& b) {
  static_assert(sizeof(T) % sizeof(double) == 0);
  std::array<double, sizeof(T) / sizeof(double)> x, y;
  std::memcpy(x.data(), &a, sizeof(T));
  std::memcpy(y.data(), &b, sizeof(T));
  for (std::size_t k = 0; k < x.size(); ++k)
    if (std::memcmp(&x[k], &y[k], sizeof(double)) != 0 && !(std::isnan(x[k]) && std::isnan(y[k])))
      return false;
  return true;
}

template <class T>
bool Same(const std::optional<T>& a, const std::optional<T>& b) {
  return a.has_value() == b.has_value() && (!a || Same(*a, *b));
}

}  // namespace

void FuzzAngleSearches(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  const std::size_t dimension = (data[0] & 1) != 0 ? 3 : 2;
  const double step = kSteps[(data[0] >> 1) % kSteps.size()];
  const bool greatestFirst = (data[0] & 0x10) != 0;
  std::vector<double> rows((size - 1) / sizeof(double) / dimension * dimension);
  if (rows.empty()) return;
  std::memcpy(rows.data(), data + 1, rows.size() * sizeof(double));
  PointList columns;
  columns.dimension = static_cast<int>(dimension);
  for (std::size_t k = 0; k < rows.size(); k += dimension) {
    columns.x.push_back(rows[k]);
    columns.y.push_back(rows[k + 1]);
    if (dimension == 3) columns.z.push_back(rows[k + 2]);
  }
  const std::size_t n = columns.size();

  if (dimension == 3) {
    const BoxAxisOrder order = ParseBoxAxisOrder(greatestFirst ? "lis" : "sil");
    const Box literal = literal::SearchBox(columns, step, order);
    CheckFuzzProperty(
        Same(SearchBox(PointColumns(columns), step, order, Pruning::kAlways), literal) &&
            Same(SearchBox(PointColumns(columns), step, order), literal) &&
            Same(SearchBox(RowsOf<3>(rows.data(), n), step, order, Pruning::kAlways), literal),
        "the box search gives the literal search's box, bit for bit");
    const std::optional<Box> diameter = literal::FindDiameterBox(columns);
    CheckFuzzProperty(Same(FindDiameterBox(PointColumns(columns)), diameter) &&
                          Same(FindDiameterBox(RowsOf<3>(rows.data(), n)), diameter),
                      "the diameter box is the literal one, bit for bit");
  } else {
    const Rectangle literal = literal::SearchRectangle(columns, step, !greatestFirst);
    CheckFuzzProperty(
        Same(SearchRectangle(PointColumns(columns), step, !greatestFirst, Pruning::kAlways),
             literal) &&
            Same(SearchRectangle(PointColumns(columns), step, !greatestFirst), literal) &&
            Same(SearchRectangle(RowsOf<2>(rows.data(), n), step, !greatestFirst, Pruning::kAlways),
                 literal),
        "the rectangle search gives the literal search's rectangle, bit for bit");
    const std::optional<Rectangle> diameter = literal::FindDiameterRectangle(columns);
    CheckFuzzProperty(Same(FindDiameterRectangle(PointColumns(columns)), diameter) &&
                          Same(FindDiameterRectangle(RowsOf<2>(rows.data(), n)), diameter),
                      "the diameter rectangle is the literal one, bit for bit");
  }
}

}  // namespace shapemeasure
