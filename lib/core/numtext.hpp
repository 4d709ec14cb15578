// numtext — numbers as the C library's formatted input reads them and its
// formatted output writes them, byte for byte, without the cost of a format
// string per call.
//
// Reading (ScanField, FieldStart) follows one "%lf" conversion of scanf on a
// text that ends at `end` (the end of the text is what the terminating zero is
// to scanf): leading isspace characters of the C locale (space, tab, LF, VT,
// FF, CR) are skipped, then the longest run that can begin a number is taken.
// Only the plain decimal form is read here, [+-] digits [. digits] with at
// least one digit, optionally followed by e or E, an optional sign and at least
// one digit; its value is the correctly rounded double of the text, as strtod
// gives it. Whenever the C library could read the text differently, the answer
// is kUnsure and the caller must ask the C library itself: hexadecimal ("0x"),
// inf, nan, a sign or a dot not followed by a digit, and an exponent mark
// without digits (scanf takes it in but strtod leaves it out). A plain decimal
// whose value overflows or underflows is kOutOfRange: "%lf" converts it and
// stops at `end`, but its value (infinity or zero, as the C library rounds
// it) is the C library's to give; a subnormal value is converted here. kNoValue is given only when
// "%lf" certainly converts nothing: the text ends before a field, or the field starts with a
// character no number can start with. ScanShortDecimal is the quick reading of the commonest
// numbers, for callers that can end their text in a byte that is no digit and keep
// kShortDecimalPadding bytes readable from it; it answers kUnsure wherever ScanField has more to
// do.
//
// Writing "%lg" (WriteGeneral) gives the bytes of printf("%lg") in the C locale: std::to_chars in
// the general format with precision 6 is defined as that conversion, infinities and NaNs included
// ("inf", "-nan"), and it needs no format string or locale per call.
//
// Writing (FormatFloatFixed) gives the bytes of printf("%f") for a float
// widened to double: the sign whenever the sign bit is set (so -0.000000), the
// integer digits, a dot and six decimals, rounded to nearest with ties to even
// on the exact binary value. Large magnitudes, infinities and NaNs are handed
// to snprintf itself.
#pragma once

#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace shapemeasure {

enum class Field { kValue, kNoValue, kUnsure, kOutOfRange };

struct ScannedField {
  Field kind;
  double value;     // set for kValue
  const char* end;  // for kValue and kOutOfRange: the first character "%lf" did not take
};

// One "%lf" conversion of [p, end), whitespace skipping included.
ScannedField ScanField(const char* p, const char* end);

// Whether one "%lf" conversion of [p, end) would convert a value, without
// computing it.
Field FieldStart(const char* p, const char* end);

namespace numtext_detail {

// Clinger's fast path: every integer up to 2^53 is a double, and so is every power of ten up to
// 10^22, so a decimal whose digits and scale stay within both is exact until the one rounding of
// a product or quotient, which is then the correct rounding.
inline constexpr std::uint64_t kExactIntegerLimit = std::uint64_t{1} << 53;
inline constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// digits · 10^scale by Clinger's fast path, where `digits` was gathered from `count` decimal
// digits (past 19 it may have wrapped and means nothing): its correctly rounded value in
// magnitude, when both factors are exact; false otherwise, and the caller converts the text the
// general way.
inline bool ClingerFastPath(std::uint64_t digits, std::ptrdiff_t count, std::ptrdiff_t scale,
                            double& magnitude) {
  if (count > 19 || digits > kExactIntegerLimit || scale < -22 || scale > 22) return false;
  const double value = static_cast<double>(digits);
  magnitude = scale < 0 ? value / kPowersOfTen[-scale] : value * kPowersOfTen[scale];
  return true;
}

}  // namespace numtext_detail

// How many bytes from the end byte of a short decimal on must be readable: its digits are read in
// words of 8 bytes, the last of which may start at the end byte.
inline constexpr std::size_t kShortDecimalPadding = 8;

namespace numtext_detail {

// The eight digits of a word whose bytes are digit values (0 to 9, the first digit in the lowest
// byte, as a little-endian load puts it), as an integer: the SWAR (SIMD within a register)
// conversion, which joins neighbouring digits into pairs, pairs into fours and fours into the
// eight with three multiplications in all.
inline std::uint64_t EightDigitsValue(std::uint64_t word) {
  word = word * 10 + (word >> 8);
  return (((word & 0x000000FF000000FF) * (100 + (std::uint64_t{1000000} << 32))) +
          (((word >> 16) & 0x000000FF000000FF) * (1 + (std::uint64_t{10000} << 32)))) >>
         32;
}

// Adds the run of digits at p to mantissa (mantissa · 10^length + the run, wrapping past 19
// digits) and returns its end; reads the 8 bytes at each multiple of 8 into the run up to its
// end, which must all be readable. The run's end is found by a branch per word and per digit of
// the last word, not computed from the bytes: a run length the branches predict then costs no
// wait on the bytes before the next field is read (with the length counted from the word's
// trailing zeros, ReadPointList read a 1M-line file in 81 ms instead of 61 ms). Parsing a 1M-line
// file of "%.9f" coordinates held in memory takes 30 ns a line this way, 34 ns a digit at a time
// (best of 25 runs, twice).
inline const char* TakeDigits(const char* p, std::uint64_t& mantissa) {
  if constexpr (std::endian::native == std::endian::little) {
    for (;;) {
      std::uint64_t word;
      std::memcpy(&word, p, sizeof word);
      word ^= 0x3030303030303030;  // a digit's byte becomes its value, below 16 with no other
      // Eight digits when every high half is 0 and adding 6 carries into none.
      if (((word & 0xF0F0F0F0F0F0F0F0) | ((word + 0x0606060606060606) & 0x1010101010101010)) != 0)
        break;
      mantissa = mantissa * 100000000 + EightDigitsValue(word);
      p += 8;
    }
  }
  for (unsigned digit; (digit = static_cast<unsigned char>(*p) - unsigned{'0'}) < 10; ++p)
    mantissa = mantissa * 10 + digit;
  return p;
}

}  // namespace numtext_detail

// The common number of a point file, [+-] digits [. digits], read at p exactly (no blanks
// skipped) and without bounds: the text must end in a byte that is no digit, followed by
// kShortDecimalPadding - 1 more readable bytes. Given only for at most 19 digits whose integer is
// at most 2^53, not followed by an exponent mark, the value then coming from Clinger's fast path:
// its value and end are those of ScanField. kUnsure for every other text, which the caller leaves
// to ScanField.
inline ScannedField ScanShortDecimal(const char* p) {
  constexpr ScannedField kUnsure{Field::kUnsure, 0, nullptr};
  // Signs come in no pattern a branch could learn, so they take none.
  const bool negative = *p == '-';
  p += static_cast<int>(negative || *p == '+');
  // "0x" opens a hexadecimal number. Both bytes are tested at once, with no branch on the '0'
  // that about a quarter of a point file's numbers start with, in no order a branch predictor can
  // learn: ReadPointList reads a 10M-line file of "%.9f" coordinates in 0.51 s instead of 0.57 s
  // (best of 9 runs in one process).
  if ((p[0] == '0') & ((p[1] | 0x20) == 'x')) return kUnsure;
  std::uint64_t mantissa = 0;
  const char* const first = p;
  p = numtext_detail::TakeDigits(p, mantissa);
  int digits = static_cast<int>(p - first);
  int fractionDigits = 0;
  if (*p == '.') {
    const char* const fraction = ++p;
    p = numtext_detail::TakeDigits(p, mantissa);
    fractionDigits = static_cast<int>(p - fraction);
    digits += fractionDigits;
  }
  double magnitude;
  if (digits == 0 || *p == 'e' || *p == 'E' ||
      !numtext_detail::ClingerFastPath(mantissa, digits, -fractionDigits, magnitude))
    return kUnsure;
  const std::uint64_t sign = static_cast<std::uint64_t>(negative) << 63;
  return {Field::kValue, std::bit_cast<double>(std::bit_cast<std::uint64_t>(magnitude) | sign), p};
}

// The longest text FormatFloatFixed writes: a sign, 39 integer digits, a dot
// and six decimals.
inline constexpr std::size_t kFloatFixedMaxLength = 47;

// Writes "%f" of the widened value at out (room for kFloatFixedMaxLength + 1
// bytes, the zero that snprintf may add included) and returns the end of the
// text; no terminating zero is kept.
char* FormatFloatFixed(char* out, float value);

// The longest text WriteGeneral writes: a sign, six significant digits with their dot and a
// three-digit exponent, "-1.23457e+308"; a fixed-point text is at most "-0.000123457", 12.
inline constexpr std::size_t kGeneralMaxLength = 13;

// Writes "%lg" of value at out (room for kGeneralMaxLength bytes) and returns the end of the text;
// no terminating zero.
inline char* WriteGeneral(char* out, double value) {
  return std::to_chars(out, out + kGeneralMaxLength, value, std::chars_format::general, 6).ptr;
}

// Writes a line of "%lg" fields separated by tabs and ended by a line feed (room for
// kGeneralMaxLength + 1 bytes a field) and returns its end.
inline char* WriteGeneralLine(char* out, std::initializer_list<double> values) {
  for (const double value : values) {
    out = WriteGeneral(out, value);
    *out++ = '\t';
  }
  out[-1] = '\n';
  return out;
}

}  // namespace shapemeasure
