// The number readers against sscanf itself, on the texts either side of the
// exact short conversion's limits; the "%f" writer of floats against snprintf
// itself, on every class of float: zeros, subnormals, ties in the seventh
// decimal, values on either side of the 64-bit fast range, infinities and NaNs; the "%lg" writer
// of doubles against snprintf on the edges of its fixed and exponent forms and random doubles.
#include "core/numtext.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <random>
#include <string>

namespace shapemeasure {

namespace {

// What one "%lf" of sscanf makes of the text: the value, or nothing when it
// converts none, and how many characters it took.
struct Scanned {
  bool converted;
  std::uint64_t bits;
  std::size_t length;
};

Scanned ScannedByLibrary(const std::string& text) {
  double value = 0;
  int length = 0;
  if (std::sscanf(text.c_str(), "%lf%n", &value, &length) != 1) return {false, 0, 0};
  return {true, std::bit_cast<std::uint64_t>(value), static_cast<std::size_t>(length)};
}

// The text followed by a blank, as in a line, so that the short reading has its end byte, and
// by digits in the bytes it may read past it, which must not count.
std::string AsLine(const std::string& text) {
  return text + " " + std::string(kShortDecimalPadding - 1, '7');
}

// ScanField, and ScanShortDecimal where it answers, must agree with the
// library on value bits and length.
void ExpectAsScanf(const std::string& text) {
  SCOPED_TRACE(text);
  const Scanned want = ScannedByLibrary(text);
  const std::string line = AsLine(text);
  const char* const begin = line.data();
  const ScannedField field = ScanField(begin, begin + text.size());
  if (field.kind == Field::kValue) {
    ASSERT_TRUE(want.converted);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(field.value), want.bits);
    EXPECT_EQ(static_cast<std::size_t>(field.end - begin), want.length);
  } else if (field.kind == Field::kOutOfRange) {
    ASSERT_TRUE(want.converted);
    EXPECT_EQ(static_cast<std::size_t>(field.end - begin), want.length);
    EXPECT_TRUE(want.bits << 1 == 0 || want.bits << 1 == 0xFFE0000000000000 ||
                (want.bits & 0x7FF0000000000000) == 0)
        << "value in range";
  } else if (field.kind == Field::kNoValue) {
    EXPECT_FALSE(want.converted);
  }
  const ScannedField quick = ScanShortDecimal(begin);
  if (quick.kind == Field::kValue) {
    ASSERT_TRUE(want.converted);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(quick.value), want.bits);
    EXPECT_EQ(static_cast<std::size_t>(quick.end - begin), want.length);
  }
}

// Whether the quick reading answers, on the same text followed by a blank.
bool ShortDecimalConverts(const std::string& text) {
  const std::string line = AsLine(text);
  return ScanShortDecimal(line.data()).kind == Field::kValue;
}

TEST(ScanField, LimitsOfTheExactConversionAsScanf) {
  const char* const texts[] = {"9007199254740991",
                               "9007199254740992",
                               "9007199254740993",
                               "-9007199254740993",
                               "900719925474099.3",
                               "9.007199254740993",
                               "18014398509481985",
                               "1234567890123456789",
                               "12345678901234567890",
                               "0.1234567890123456789",
                               "0.00000000000000000001",
                               "1e22",
                               "1e23",
                               "9007199254740991e22",
                               "9007199254740991e23",
                               "1e-22",
                               "1e-23",
                               "123456789e-22",
                               "4.35",
                               "0.3",
                               "2.2250738585072011e-308",
                               "-0",
                               "-0.0",
                               "+0.000e-5",
                               "-.5",
                               "5.",
                               "0000000000000000000012.5",
                               "000000000000000000000000000000.1",
                               "1.00000000000000000000000000000000000001",
                               "7086.223",
                               "-0.228894",
                               "1e+0000000000000000000000022",
                               "1e-00000000000000000000000400",
                               "0e999999999999999999",
                               "1e400",
                               "-1e400",
                               "1e-400",
                               "-4e-320",
                               "2.4703282292062328e-324",
                               "1.8e308"};
  for (const char* text : texts) ExpectAsScanf(text);
  // Out of range, or at its edge, as a run of digits as long as a piece.
  ExpectAsScanf(std::string(1023, '9'));
  ExpectAsScanf("0." + std::string(400, '0') + "1");
  ExpectAsScanf(std::string(308, '9') + "." + std::string(700, '9'));
}

TEST(ScanShortDecimal, AnswersOnlyForTheShortPlainForm) {
  for (const char* text : {"1", "-12.5", "+.5", "5.", "9007199254740992", "0.000000000000000001"})
    EXPECT_TRUE(ShortDecimalConverts(text)) << text;
  for (const char* text :
       {"9007199254740993", "12345678901234567890", "1e5", "1.5E-3", "0x1p3", "-0X1", "inf", "nan",
        "-", "+", ".", "-.", "", "e5", "0.00000000000000000001"})
    EXPECT_FALSE(ShortDecimalConverts(text)) << text;
}

// Random mantissas of up to 21 digits, the dot anywhere, an exponent or none:
// most fall inside the exact conversion, many just outside.
TEST(ScanField, RandomDecimalsAsScanf) {
  std::mt19937 random(11);
  const auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int k = 0; k < 200000; ++k) {
    std::string text;
    if (below(3) == 0) text += below(2) ? '-' : '+';
    const int digits = 1 + below(21);
    const int dot = below(3) != 0 ? below(digits + 1) : -1;
    for (int d = 0; d < digits; ++d) {
      if (d == dot) text += '.';
      text += static_cast<char>('0' + (d == 0 && below(4) != 0 ? 1 + below(9) : below(10)));
    }
    if (dot == digits) text += '.';
    if (below(3) == 0) text.append("e").append(std::to_string(below(61) - 30));
    ExpectAsScanf(text);
    if (HasFailure()) return;
  }
}

// Both readings of one text against strtod, which gives the correctly rounded double that "%lf"
// stores: whatever either converts must have strtod's bits and end, and ScanField may report
// nothing converted only where strtod converts nothing. The text is zero-terminated, which ends
// the quick reading too, and followed by the bytes that reading may take past its end byte.
void ExpectAsStrtod(const char* text, std::size_t length) {
  char* stop = nullptr;
  const double want = std::strtod(text, &stop);
  const auto wantLength = static_cast<std::size_t>(stop - text);
  const ScannedField field = ScanField(text, text + length);
  const ScannedField quick = ScanShortDecimal(text);
  const auto bitsOf = [](double value) { return std::bit_cast<std::uint64_t>(value); };
  if (field.kind == Field::kValue) {
    ASSERT_EQ(bitsOf(field.value), bitsOf(want)) << text;
    ASSERT_EQ(static_cast<std::size_t>(field.end - text), wantLength) << text;
  } else if (field.kind == Field::kOutOfRange) {
    ASSERT_EQ(static_cast<std::size_t>(field.end - text), wantLength) << text;
    ASSERT_TRUE(std::isinf(want) || std::fpclassify(want) != FP_NORMAL) << text;
  } else if (field.kind == Field::kNoValue) {
    ASSERT_EQ(wantLength, 0u) << text;
  }
  if (quick.kind == Field::kValue) {
    ASSERT_EQ(bitsOf(quick.value), bitsOf(want)) << text;
    ASSERT_EQ(static_cast<std::size_t>(quick.end - text), wantLength) << text;
  }
}

// Millions of decimal texts of every shape the readers meet: signs, leading zeros, no integer or
// no fraction digits, exponents with and without sign or digits, runs of digits far past what a
// double holds, values that overflow, underflow or land among the subnormals, the shortest and the
// 17-digit forms of random doubles, and the exact midpoints between neighbouring doubles, where
// only a correctly rounded conversion picks the even one.
TEST(ScanField, DecimalsOfEveryShapeAsStrtod) {
  std::mt19937_64 random(23);
  const auto below = [&](std::uint64_t n) { return static_cast<int>(random() % n); };
  const auto digits = [&](std::string& text, int count) {
    for (int d = 0; d < count; ++d) text += static_cast<char>('0' + below(10));
  };
  const auto runLength = [&] { return below(200) == 0 ? 100 + below(700) : below(22); };
  std::string text;
  char printed[128];
  const auto randomDouble = [&] {
    double value;
    do value = std::bit_cast<double>(random());
    while (!std::isfinite(value));
    return value;
  };
  for (int k = 0; k < 2000000; ++k) {
    text.clear();
    switch (k % 4) {
      case 0:
      case 1: {  // a decimal of free shape
        if (below(8) == 0) text += below(2) ? " " : "\t";
        if (below(3) == 0) text += "+-"[below(2)];
        if (below(6) == 0) text.append(static_cast<std::size_t>(below(30)), '0');
        digits(text, runLength());
        if (below(3) != 0) {
          text += '.';
          digits(text, runLength());
        }
        if (below(2) == 0) {
          text += "eE"[below(2)];
          if (below(2) == 0) text += "+-"[below(2)];
          const int exponent = below(4) == 0 ? below(400) : below(30);
          if (below(20) != 0) text += std::to_string(exponent);
        }
        break;
      }
      case 2: {  // a random double written with 1 to 20 significant digits
        const int length =
            std::snprintf(printed, sizeof printed, "%.*e", below(20), randomDouble());
        text.assign(printed, static_cast<std::size_t>(length));
        break;
      }
      case 3: {  // the midpoint of a double and the next one up, exact in 64-bit long double
        const double low = std::fabs(randomDouble());
        const double high = std::nextafter(low, HUGE_VAL);
        if (!std::isfinite(high)) continue;
        const long double midpoint = (static_cast<long double>(low) + high) / 2;
        const int length = std::snprintf(printed, sizeof printed, "%.80Le", midpoint);
        text.assign(printed, static_cast<std::size_t>(length));
        break;
      }
    }
    // Random bytes past the terminating zero, digits among them, and bytes that carry when the
    // quick reading tests a word for digits.
    const std::size_t length = text.size();
    text += '\0';
    for (std::size_t b = 1; b < kShortDecimalPadding; ++b)
      text += "0123456789 .e\xca\xcf\xff"[below(16)];
    ExpectAsStrtod(text.c_str(), length);
    if (HasFailure()) return;
  }
}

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

// WriteGeneral within its stated bound, against snprintf's "%lg".
void ExpectGeneralAsPrintf(double value) {
  char written[kGeneralMaxLength + 8];
  std::fill(std::begin(written), std::end(written), '#');
  char* const end = WriteGeneral(written, value);
  char printed[64];
  const int length = std::snprintf(printed, sizeof printed, "%lg", value);
  ASSERT_LE(end - written, static_cast<std::ptrdiff_t>(kGeneralMaxLength));
  ASSERT_EQ(std::string(+written, end), std::string(printed, static_cast<std::size_t>(length)))
      << "bits " << std::hex << std::bit_cast<std::uint64_t>(value);
  EXPECT_EQ(written[kGeneralMaxLength], '#') << "wrote past its bound";
}

TEST(WriteGeneral, EdgesAsPrintf) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double values[] = {0.0,
                           -0.0,
                           1.0,
                           -1.0,
                           std::numeric_limits<double>::denorm_min(),
                           -std::numeric_limits<double>::denorm_min(),
                           DBL_MIN,
                           -DBL_MIN,
                           std::bit_cast<double>(std::uint64_t{0x000FFFFFFFFFFFFF}),
                           DBL_MAX,
                           -DBL_MAX,
                           -1.23456789e+308,
                           -4.9406564584124654e-324,  // the longest texts
                           1e-5,
                           0.0001,
                           0.00001,
                           -0.000123456789,  // either side of the fixed form's low end
                           9.999995e-5,
                           9.9999949999e-5,
                           0.000099999951,  // rounding up into the fixed form
                           123456,
                           1234567,
                           999999.5,
                           999999.4,
                           999998.5,
                           -999999.5,  // its high end
                           0.5,
                           2.5,
                           1.0000005,
                           1.0000015,
                           1.2345650,
                           1.2345665,  // ties in the sixth digit
                           0.1,
                           1.0 / 3,
                           100,
                           1e6,
                           1e15,
                           1e16,
                           1e100,
                           1e-100,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           nan,
                           -nan,
                           std::bit_cast<double>(std::uint64_t{0x7FF0000000000001}),
                           std::bit_cast<double>(std::uint64_t{0xFFF8000000000001})};
  for (const double value : values) ExpectGeneralAsPrintf(value);
}

TEST(WriteGeneral, RandomDoublesAsPrintf) {
  std::mt19937_64 random(11);
  // Uniform bits, then magnitudes of 1e-7 to 1e9 where both forms and their rounding meet, then
  // short decimals whose seventh digit is a 5.
  for (int k = 0; k < 300000; ++k) {
    std::uint64_t bits = random();
    if (k % 3 == 1) bits = (bits & 0x800FFFFFFFFFFFFF) | (std::uint64_t{999 + bits % 54} << 52);
    const double value =
        k % 3 == 2 ? static_cast<double>(static_cast<std::int64_t>(bits % 20000001) - 10000000) *
                         0.5 * std::pow(10.0, static_cast<int>(bits >> 58) % 16 - 10)
                   : std::bit_cast<double>(bits);
    ExpectGeneralAsPrintf(value);
  }
}

}  // namespace

}  // namespace shapemeasure
