#include "core/numtext.hpp"

#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <system_error>

#include "core/text_chars.hpp"

namespace shapemeasure {

namespace {

bool IsHexMark(const char* p, const char* end) {
  return p + 1 < end && p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
}
// The letters that open "inf", "infinity" and "nan", which scanf reads in
// either case.
bool OpensWord(char c) { return c == 'i' || c == 'I' || c == 'n' || c == 'N'; }

constexpr ScannedField kUnsure{Field::kUnsure, 0, nullptr};

// The spaces before a field: IsSpace as one bit per byte value below 64 (all of them are), so
// that each byte of a long run of blanks takes one test. A tool reads a 100 MB line of blanks in
// 0.12 s this way, against 0.28 s with IsSpace's comparisons (and 0.20 s with fgets + sscanf).
constexpr std::uint64_t kSpaceBits = [] {
  std::uint64_t bits = 0;
  for (int c = 0; c < 64; ++c)
    if (IsSpace(c)) bits |= std::uint64_t{1} << c;
  return bits;
}();

const char* SkipSpaces(const char* p, const char* end) {
  while (p != end && static_cast<unsigned char>(*p) < 64 &&
         (kSpaceBits >> static_cast<unsigned char>(*p) & 1) != 0)
    ++p;
  return p;
}

constexpr std::ptrdiff_t kExponentCap = 100000;

}  // namespace

ScannedField ScanField(const char* p, const char* end) {
  p = SkipSpaces(p, end);
  if (p == end) return {Field::kNoValue, 0, nullptr};
  const char* const start = p;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  if (IsHexMark(p, end)) return kUnsure;
  // The digits are gathered into an integer while they are found, so that a short number needs no
  // second pass; past 19 digits the integer is meaningless and the exact product is not tried.
  std::uint64_t digits = 0;
  const char* q = p;
  for (; q != end && IsDigit(*q); ++q) digits = digits * 10 + static_cast<unsigned>(*q - '0');
  std::ptrdiff_t digitCount = q - p;
  std::ptrdiff_t fractionDigits = 0;
  if (q != end && *q == '.') {
    const char* const fraction = ++q;
    for (; q != end && IsDigit(*q); ++q) digits = digits * 10 + static_cast<unsigned>(*q - '0');
    fractionDigits = q - fraction;
    digitCount += fractionDigits;
  }
  if (digitCount == 0) {
    // Nothing taken at all: a character no number starts with fails the
    // conversion outright.
    if (q == start && !OpensWord(*start)) return {Field::kNoValue, 0, nullptr};
    return kUnsure;
  }
  std::ptrdiff_t exponent = 0;
  if (q != end && (*q == 'e' || *q == 'E')) {
    const char* digitsStart = q + 1;
    const bool negativeExponent = digitsStart != end && *digitsStart == '-';
    if (digitsStart != end && (*digitsStart == '+' || *digitsStart == '-')) ++digitsStart;
    if (digitsStart == end || !IsDigit(*digitsStart)) return kUnsure;
    // Capped well past any exponent the exact product takes; the conversion below reads the
    // text itself.
    for (q = digitsStart; q != end && IsDigit(*q); ++q)
      if (exponent < kExponentCap) exponent = exponent * 10 + (*q - '0');
    if (negativeExponent) exponent = -exponent;
  }
  // The correct rounding of the decimal value is the value strtod gives: Clinger's fast path
  // where it applies, from_chars otherwise.
  double value;
  if (numtext_detail::ClingerFastPath(digits, digitCount, exponent - fractionDigits, value))
    return {Field::kValue, negative ? -value : value, q};
  const auto [stop, error] = std::from_chars(*start == '+' ? start + 1 : start, q, value);
  if (stop != q) return kUnsure;
  if (error == std::errc::result_out_of_range) return {Field::kOutOfRange, 0, q};
  if (error != std::errc{}) return kUnsure;
  return {Field::kValue, value, q};
}

Field FieldStart(const char* p, const char* end) {
  p = SkipSpaces(p, end);
  if (p == end) return Field::kNoValue;
  const bool hasSign = *p == '+' || *p == '-';
  if (hasSign && ++p == end) return Field::kUnsure;
  if (IsDigit(*p)) return IsHexMark(p, end) ? Field::kUnsure : Field::kValue;
  if (*p == '.') return p + 1 != end && IsDigit(p[1]) ? Field::kValue : Field::kUnsure;
  if (hasSign || OpensWord(*p)) return Field::kUnsure;
  return Field::kNoValue;
}

char* FormatFloatFixed(char* out, float value) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  const std::uint32_t biased = bits >> 23 & 0xFF;
  // From 2^44 up, the value times 10^6 no longer fits 64 bits; those (and inf,
  // nan) are rare.
  if (biased >= 127 + 44) {
    const int length =
        std::snprintf(out, kFloatFixedMaxLength + 1, "%f", static_cast<double>(value));
    return out + length;
  }
  // value = ±mantissa · 2^exponent exactly.
  std::uint64_t mantissa = bits & 0x7FFFFF;
  int exponent = -149;
  if (biased != 0) {
    mantissa |= 0x800000;
    exponent = static_cast<int>(biased) - 150;
  }
  // |value| · 10^6 rounded to an integer, ties to even, as printf rounds the
  // exact binary value.
  std::uint64_t scaled;
  if (exponent >= 0) {
    scaled = (mantissa << exponent) * 1000000;  // below 2^44 · 10^6 < 2^64
  } else {
    const std::uint64_t product = mantissa * 1000000;  // below 2^24 · 2^20
    const int shift = -exponent;
    if (shift >= 64) {
      scaled = 0;  // product < 2^44 is far below half of 2^shift
    } else {
      scaled = product >> shift;
      const std::uint64_t rest = product & ((std::uint64_t{1} << shift) - 1);
      const std::uint64_t half = std::uint64_t{1} << (shift - 1);
      if (rest > half || (rest == half && (scaled & 1) != 0)) ++scaled;
    }
  }
  if (bits >> 31 != 0) *out++ = '-';
  out = std::to_chars(out, out + 20, scaled / 1000000).ptr;
  *out++ = '.';
  std::uint64_t fraction = scaled % 1000000;
  for (int digit = 5; digit >= 0; --digit) {
    out[digit] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  return out + 6;
}

}  // namespace shapemeasure
