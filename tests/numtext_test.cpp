// The "%f" writer of floats against snprintf itself, on every class of float:
// zeros, subnormals, ties in the seventh decimal, values on either side of the
// 64-bit fast range, infinities and NaNs.
#include "numtext.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

namespace {

std::string Written(float value) {
  char text[kFloatFixedMaxLength + 1];
  return std::string(text, FormatFloatFixed(text, value));
}

std::string Printed(float value) {
  char text[64];
  const int length = std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
  return std::string(text, static_cast<std::size_t>(length));
}

void ExpectAsPrintf(std::uint32_t bits) {
  const float value = std::bit_cast<float>(bits);
  ASSERT_EQ(Written(value), Printed(value)) << "bits " << std::hex << bits;
}

TEST(FormatFloatFixed, SpecialValuesAsPrintf) {
  const std::uint32_t bits[] = {
      0x00000000, 0x80000000,  // ±0
      0x00000001, 0x807FFFFF,
      0x00800000,  // subnormals, smallest normal
      0x3F800000, 0xBF800000,
      0x3F800001,  // ±1 and the next float
      0x3E000000,  // 0.125
      0x3C000000, 0x3CC00000,
      0xBC000000,  // ties in the seventh decimal: ±0.0078125, 0.0234375
      0x358637BD, 0x358637BE,
      0xB58637BD,              // around 0.000001
      0x350637BD, 0xB50637BD,  // around 0.0000005, which rounds either way
      0x557FFFFF, 0x55800000,
      0xD5800000,                                       // either side of 2^44
      0x7F7FFFFF, 0xFF7FFFFF,                           // the largest floats
      0x7F800000, 0xFF800000,                           // ±inf
      0x7FC00000, 0xFFC00000, 0x7F800001, 0xFFFFFFFF};  // quiet, signalling and negative NaNs
  for (const std::uint32_t b : bits) ExpectAsPrintf(b);
}

// Every float of the form k / 2^n with few bits has ties in the seventh decimal
// and beyond.
TEST(FormatFloatFixed, ShortDyadicFractionsAsPrintf) {
  for (int n = 0; n <= 30; ++n)
    for (int k = -4096; k <= 4096; ++k) {
      const float value = std::ldexp(static_cast<float>(k), -n);
      ASSERT_EQ(Written(value), Printed(value)) << k << " / 2^" << n;
    }
}

TEST(FormatFloatFixed, RandomBitPatternsAsPrintf) {
  std::mt19937 random(7);
  // Uniform bits spend most samples on huge and tiny magnitudes; the second
  // half keeps the exponent where six decimals carry digits and rounding.
  for (int k = 0; k < 300000; ++k) {
    std::uint32_t bits = static_cast<std::uint32_t>(random());
    if (k % 2 == 1) {
      const std::uint32_t biased = 100 + static_cast<std::uint32_t>(random() % 75);
      bits = (bits & 0x807FFFFF) | biased << 23;
    }
    ExpectAsPrintf(bits);
  }
}

}  // namespace
