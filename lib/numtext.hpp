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
// gives it. Whenever the C library could read the text differently, or the
// value is out of range, the answer is kUnsure and the caller must ask the C
// library itself: hexadecimal ("0x"), inf, nan, a sign or a dot not followed by
// a digit, an exponent mark without digits (scanf takes it in but strtod leaves
// it out), and every overflow or underflow. kNoValue is given only when "%lf"
// certainly converts nothing: the text ends before a field, or the field starts
// with a character no number can start with.
//
// Writing (FormatFloatFixed) gives the bytes of printf("%f") for a float
// widened to double: the sign whenever the sign bit is set (so -0.000000), the
// integer digits, a dot and six decimals, rounded to nearest with ties to even
// on the exact binary value. Large magnitudes, infinities and NaNs are handed
// to snprintf itself.
#pragma once

#include <cstddef>

enum class Field { kValue, kNoValue, kUnsure };

struct ScannedField {
  Field kind;
  double value;     // set for kValue
  const char *end;  // for kValue: the first character "%lf" did not take
};

// One "%lf" conversion of [p, end), whitespace skipping included.
ScannedField ScanField(const char *p, const char *end);

// Whether one "%lf" conversion of [p, end) would convert a value, without
// computing it.
Field FieldStart(const char *p, const char *end);

// The longest text FormatFloatFixed writes: a sign, 39 integer digits, a dot
// and six decimals.
inline constexpr std::size_t kFloatFixedMaxLength = 47;

// Writes "%f" of the widened value at out (room for kFloatFixedMaxLength + 1
// bytes, the zero that snprintf may add included) and returns the end of the
// text; no terminating zero is kept.
char *FormatFloatFixed(char *out, float value);
