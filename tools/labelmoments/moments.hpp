// Per-label moments of a label image, each pixel taken as a filled unitX × unitY rectangle.
//
// Pixel (row i, column j) has its centre at x = (j + ½)·unitX, y = (i + ½)·unitY, but the
// coordinates are formed by repeated addition (x starts at ½·unitX in every row and grows by unitX
// per column; y likewise per row), which rounds differently from the closed form for units such as
// 0.1; the printed digits depend on it. Every formula below is evaluated in its written order.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>

struct LabelSums {
  std::uint64_t n;  // 64 bits, so a label of 2^32 pixels or more keeps its true count
  double sx, sy, sxx, syy, sxy;
};

// One record per 16-bit sample value, indexed by the value itself: no search, no bounds test.
using SumTable = std::array<LabelSums, 65536>;

// A run of equal labels is summed in registers and written back once, each pixel still added on
// its own and in row-major order, so every sum takes the same values in the same order as one
// record updated pixel by pixel.
template <class Image>
void AccumulateLabelSums(const Image& image, double unitX, double unitY, SumTable& sum) {
  const std::size_t used = std::size_t{1} << image.bitsPerSample;
  for (std::size_t label = 0; label < used; ++label) sum[label] = {};
  double y = 0.5 * unitY;
  for (decltype(image.height) i = 0; i < image.height; ++i) {
    const double yy = y * y;
    double x = 0.5 * unitX;
    const auto row = image.Row(i);
    const std::uint16_t* sample = row.data();
    const std::uint16_t* const end = sample + row.size();
    // One pixel's terms, and the step to the next column.
    const auto addPixel = [&](LabelSums& s) {
      s.sx += x;
      s.sxx += x * x;
      s.sy += y;
      s.syy += yy;
      s.sxy += x * y;
      x = x + unitX;
    };
    while (sample != end) {
      const std::uint16_t label = *sample;
      LabelSums& record = sum[label];
      if (sample + 1 == end || sample[1] != label) {
        // A pixel alone (as in noise) is added in place, which costs less than a run's round trip.
        record.n += 1;
        addPixel(record);
        ++sample;
        continue;
      }
      LabelSums s = record;
      const std::uint16_t* const start = sample;
      do {
        addPixel(s);
        ++sample;
      } while (sample != end && *sample == label);
      s.n += static_cast<std::uint64_t>(sample - start);
      record = s;
    }
    y = y + unitY;
  }
}

struct LabelMoments {
  double mx, my;
  double orientation;                // degrees: direction of the minor axis, from +x towards +y
  double firstSpread, secondSpread;  // smaller first
};

inline LabelMoments ComputeLabelMoments(const LabelSums& s, double unitX, double unitY) {
  constexpr double kPi = std::numbers::pi;
  constexpr double kTwoPi = 2 * std::numbers::pi;
  const double n = static_cast<double>(s.n);
  LabelMoments m{};
  m.mx = s.sx / n;
  m.my = s.sy / n;
  // A uniform interval of length l has the second moment l²/12 about its centre.
  const double mxx = n * (unitX * unitX / 12 - m.mx * m.mx) + s.sxx;
  const double myy = n * (unitY * unitY / 12 - m.my * m.my) + s.syy;
  const double mxy = s.sxy - (m.my * m.mx) * n;
  const double bigX = 2 * (mxx - myy);
  const double bigY = 4 * mxy;
  const double u = std::fmod(std::atan2(bigY, bigX) + kTwoPi, kTwoPi);
  const double p = 2 * (mxx + myy);
  const double d = std::cos(u) * bigX + std::sin(u) * bigY;
  const double e = p + d;
  const double f = p - d;
  double b;
  if (e > f) {
    b = std::fmod(u + kPi, kTwoPi);
    m.firstSpread = std::sqrt(f / n);
    m.secondSpread = std::sqrt(e / n);
  } else {
    b = u;
    m.firstSpread = std::sqrt(e / n);
    m.secondSpread = std::sqrt(f / n);
  }
  m.orientation = b * 90 / kPi;
  return m;
}
