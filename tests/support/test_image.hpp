// A label image made in memory for the label passes: the shape the passes read (width, height,
// bits per sample, Row), without a file or the reader in between, for samples of any width.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace shapemeasure {

template <class Sample>
struct TestGrid {
  std::int32_t width = 0, height = 0;
  int bitsPerSample = 8;
  std::vector<Sample> samples;  // row-major, height rows of width samples
  std::span<const Sample> Row(std::int32_t i) const {
    return std::span(samples).subspan(static_cast<std::size_t>(i) * static_cast<std::size_t>(width),
                                      static_cast<std::size_t>(width));
  }
};

using TestImage = TestGrid<std::uint16_t>;

}  // namespace shapemeasure
