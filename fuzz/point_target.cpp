/*
 * Reads the same bytes as a point list twice, with the reader and with the literal one, and
 * requires both to succeed with bitwise equal coordinates; the first byte only picks 2 or 3
 * dimensions.
 */
#include <cstring>
#include <span>

#include "fuzz_io.hpp"
#include "fuzz_targets.hpp"
#include "points/pointlist.hpp"
#include "reference/literal_points.hpp"

namespace shapemeasure {

namespace {

// Comparing bytes tells 0 from -0 and lets a NaN match itself, which == would not. The empty case
// skips memcmp, as data() may then be null.
bool SameBits(std::span<const double> a, std::span<const double> b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

}  // namespace

void FuzzPointList(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  const int dimension = (data[0] & 1) != 0 ? 3 : 2;
  ++data;
  --size;

  InputStream input(data, size);
  const auto points = ReadPointList(input.get(), dimension);
  InputStream again(data, size);
  const auto literal = literal::ReadPointList(again.get(), dimension);

  CheckFuzzProperty(points.ok() && literal.ok(), "points that fit in memory are read");
  CheckFuzzProperty(points->dimension == dimension, "the list has the dimension asked for");
  CheckFuzzProperty(SameBits(points->x, literal->x) && SameBits(points->y, literal->y) &&
                        SameBits(points->z, literal->z),
                    "the points are bit for bit those of the literal reader");
}

}  // namespace shapemeasure
