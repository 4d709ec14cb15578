// The shortest round-trip writer against std::to_chars itself, byte for byte: on random bit
// patterns of doubles and of floats widened, on every power of two and of ten and their
// neighbours, on the integers where the fixed form stops holding the shortest digits (around 2^53
// and 10^15 to 10^23), on the lengths where fixed and scientific forms tie, and on zeros,
// subnormals, infinities and NaNs.
#include "core/shortest_decimal.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace shapemeasure {

namespace {

// Counts the values whose text differs from std::to_chars' and reports the first few.
class Comparison {
 public:
  void Check(double value) {
    char want[64];
    char got[kShortestDecimalMaxLength];  // exactly the room promised, for the sanitizers
    const char* const wantEnd = std::to_chars(want, want + sizeof want, value).ptr;
    const char* const gotEnd = WriteShortestDecimal(got, value);
    const std::string_view expected(want, static_cast<std::size_t>(wantEnd - want));
    const std::string_view actual(got, static_cast<std::size_t>(gotEnd - got));
    if (expected == actual) return;
    if (++mismatches_ <= 10)
      ADD_FAILURE() << "bits 0x" << std::hex << std::bit_cast<std::uint64_t>(value) << ": wrote "
                    << actual << ", std::to_chars " << expected;
  }
  // The value, its negation and the doubles either side of both.
  void CheckAround(double value) {
    for (const double v : {value, -value}) {
      Check(v);
      Check(std::nextafter(v, std::numeric_limits<double>::infinity()));
      Check(std::nextafter(v, -std::numeric_limits<double>::infinity()));
    }
  }
  ~Comparison() { EXPECT_EQ(mismatches_, 0u); }

 private:
  std::uint64_t mismatches_ = 0;
};

double Parsed(const std::string& text) {
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

TEST(ShortestDecimal, MatchesToCharsOnRandomBitPatterns) {
  Comparison comparison;
  std::mt19937_64 random(20261218);
  for (int k = 0; k < 4'000'000; ++k) comparison.Check(std::bit_cast<double>(random()));
  // Floats widened: the coordinates of most meshes, whose shortest double is mostly 17 digits.
  for (int k = 0; k < 4'000'000; ++k)
    comparison.Check(std::bit_cast<float>(static_cast<std::uint32_t>(random())));
  // Uniform bits spend half their draws outside the Dragonbox range; these stay at the
  // magnitudes of coordinates, 2^-40 to 2^60, across the upper limit of that range.
  for (int k = 0; k < 4'000'000; ++k) {
    const std::uint64_t bits = random();
    const std::uint64_t biased = 1023 - 40 + (bits >> 52) % 100;
    comparison.Check(std::bit_cast<double>((bits & 0x800F'FFFF'FFFF'FFFF) | (biased << 52)));
  }
}

TEST(ShortestDecimal, MatchesToCharsOnPowersAndTheirNeighbours) {
  Comparison comparison;
  for (int k = -1074; k <= 1023; ++k) comparison.CheckAround(std::ldexp(1.0, k));
  for (int k = -325; k <= 309; ++k) comparison.CheckAround(Parsed("1e" + std::to_string(k)));
}

TEST(ShortestDecimal, MatchesToCharsOnLargeIntegers) {
  Comparison comparison;
  // Around 2^53, where the fixed form of an integer stops being the shortest digits padded.
  for (std::int64_t k = -2000; k <= 2000; ++k)
    comparison.Check(static_cast<double>((std::int64_t{1} << 53) + k));
  // 10^15 to 10^23, where the fixed form can still be the shorter one, and integers of 1 to 17
  // digits there.
  std::mt19937_64 random(7);
  for (int p = 15; p <= 23; ++p) {
    const double power = Parsed("1e" + std::to_string(p));
    for (int k = 1; k <= 2000; ++k) comparison.CheckAround(power * k);
    double value = power;
    for (int k = 0; k < 2000; ++k) {
      value = std::nextafter(value, 0.0);
      comparison.Check(value);
    }
    for (int digits = 1; digits <= 17; ++digits)
      for (int k = 0; k < 200; ++k) {
        const std::string text = std::to_string(random() % 100'000'000'000'000'000u);
        comparison.CheckAround(Parsed(text.substr(0, static_cast<std::size_t>(digits)) + "e" +
                                      std::to_string(p - digits + 1)));
      }
  }
}

// Short significands at every scale from 10^-30 to 10^30: the fixed form's trailing and leading
// zeros against the exponent's length, on both sides of each tie (100000 is "1e+05", 10000 is
// "10000", 0.0001 is "1e-04", 0.00012 is "0.00012").
TEST(ShortestDecimal, ChoosesTheFormAsToCharsDoes) {
  Comparison comparison;
  std::mt19937_64 random(11);
  for (int scale = -30; scale <= 30; ++scale)
    for (int digits = 1; digits <= 17; ++digits)
      for (int k = 0; k < 50; ++k) {
        std::string text = std::to_string(random() % 100'000'000'000'000'000u + 1);
        text = text.substr(0, static_cast<std::size_t>(digits)) + "e" + std::to_string(scale);
        comparison.CheckAround(Parsed(text));
      }
}

TEST(ShortestDecimal, MatchesToCharsOnSubnormalsAndTheNormalBoundary) {
  Comparison comparison;
  std::mt19937_64 random(3);
  for (int k = 0; k < 1'000'000; ++k)
    comparison.Check(std::bit_cast<double>(random() & 0x800F'FFFF'FFFF'FFFF));
  comparison.CheckAround(std::numeric_limits<double>::denorm_min());
  comparison.CheckAround(std::numeric_limits<double>::min());
  comparison.CheckAround(std::nextafter(std::numeric_limits<double>::min(), 0.0));
  comparison.CheckAround(std::numeric_limits<double>::max());
}

// Values that std::to_chars writes by itself, with the bytes meshpoints has always printed.
TEST(ShortestDecimal, WritesSpecialValuesAsBefore) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  const std::uint64_t quiet =
      std::bit_cast<std::uint64_t>(std::numeric_limits<double>::quiet_NaN());
  const std::uint64_t signalling =
      std::bit_cast<std::uint64_t>(std::numeric_limits<double>::signaling_NaN());
  const std::uint64_t sign = std::uint64_t{1} << 63;
  const struct {
    std::uint64_t bits;
    std::string_view text;
  } cases[] = {{std::bit_cast<std::uint64_t>(0.0), "0"},
               {std::bit_cast<std::uint64_t>(-0.0), "-0"},
               {std::bit_cast<std::uint64_t>(kInfinity), "inf"},
               {std::bit_cast<std::uint64_t>(-kInfinity), "-inf"},
               {quiet, "nan"},
               {quiet | sign, "-nan"},
               {signalling, "nan"},
               {signalling | sign, "-nan"},
               {0x7FF0'0000'0000'0001, "nan"},
               {0x0000'0000'0000'0001, "5e-324"},
               {std::bit_cast<std::uint64_t>(-std::numeric_limits<double>::min()),
                "-2.2250738585072014e-308"}};
  for (const auto& c : cases) {
    char text[kShortestDecimalMaxLength];
    const char* const end = WriteShortestDecimal(text, std::bit_cast<double>(c.bits));
    EXPECT_EQ(std::string_view(text, static_cast<std::size_t>(end - text)), c.text) << c.text;
  }
}

}  // namespace

}  // namespace shapemeasure
