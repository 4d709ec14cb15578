#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_targets.hpp"
#include "points/box.hpp"
#include "points/extreme_finder.hpp"
#include "points/projection_bounds.hpp"

namespace shapemeasure {

namespace {

using projection::ExtremeFinder;

// Whether two doubles are the same bits: the finder must give the one-pass loop's values, the
// sign of a zero included.
bool Same(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Whether the finder may refuse the set: its contract lets it only for a coordinate that is not
// finite or lies beyond the largest it can project without overflow.
bool MayRefuse(const std::vector<double>& values) {
  for (const double v : values)
    if (!(std::fabs(v) <= projection_bounds::kLargestCoordinate)) return true;
  return false;
}

void CheckAlong(std::optional<ExtremeFinder> finder, const PointList& points, bool mayRefuse,
                const std::vector<std::array<double, 3>>& directions) {
  if (!finder) {
    CheckFuzzProperty(mayRefuse, "the finder refuses only sets it cannot project");
    return;
  }
  for (const auto& d : directions) {
    const auto [least, greatest] = finder->Along(d);
    const Extremes loop = ProjectPoints(PointColumns(points), d[0], d[1], d[2]);
    CheckFuzzProperty(Same(least, loop.min) && Same(greatest, loop.max),
                      "the extremes are bit for bit those of the one-pass loop");
  }
}

}  // namespace

void FuzzExtremeFinder(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  const std::size_t directionCount = 1 + data[0] % 8;
  std::vector<double> values((size - 1) / sizeof(double));
  if (!values.empty()) std::memcpy(values.data(), data + 1, values.size() * sizeof(double));
  if (values.size() < 3 * directionCount + 3) return;

  // The last values are the directions, scaled to length 1 as the searches' are (up to rounding);
  // the values before them the points, three to a row.
  std::vector<std::array<double, 3>> directions;
  for (std::size_t k = 0; k < directionCount; ++k) {
    const double* v = values.data() + values.size() - 3 * (k + 1);
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (std::isfinite(length) && length > 1e-150)
      directions.push_back({v[0] / length, v[1] / length, v[2] / length});
  }
  values.resize((values.size() - 3 * directionCount) / 3 * 3);
  PointList columns;
  for (std::size_t k = 0; k < values.size(); k += 3) {
    columns.x.push_back(values[k]);
    columns.y.push_back(values[k + 1]);
    columns.z.push_back(values[k + 2]);
  }
  const PointRows<3> rows = RowsOf<3>(values.data(), columns.size());
  const bool mayRefuse = MayRefuse(values);

  CheckAlong(ExtremeFinder::Make(PointColumns(columns), 7), columns, mayRefuse, directions);
  CheckAlong(ExtremeFinder::Make(PointColumns(columns), 8), columns, mayRefuse, directions);
  CheckAlong(ExtremeFinder::Make(rows, 7), columns, mayRefuse, directions);
  CheckAlong(ExtremeFinder::MakeConeTree(PointColumns(columns)), columns, mayRefuse, directions);
  CheckAlong(ExtremeFinder::MakeConeTree(rows), columns, mayRefuse, directions);
}

}  // namespace shapemeasure
