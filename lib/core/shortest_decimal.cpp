#include "core/shortest_decimal.hpp"

#include <dragonbox/dragonbox.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__) && !defined(SHORTEST_DECIMAL_PORTABLE)
#include <emmintrin.h>
#endif

namespace shapemeasure {

namespace {

// The two digits of every number below 100, so that digits are written in pairs.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

constexpr std::uint64_t kPowersOfTen[] = {1,
                                          10,
                                          100,
                                          1000,
                                          10000,
                                          100000,
                                          1000000,
                                          10000000,
                                          100000000,
                                          1000000000,
                                          10000000000,
                                          100000000000,
                                          1000000000000,
                                          10000000000000,
                                          100000000000000,
                                          1000000000000000,
                                          10000000000000000,
                                          100000000000000000,
                                          1000000000000000000,
                                          10000000000000000000u};

// The decimal digits of a nonzero number: 1233/4096 is just below log10(2), so the estimate from
// the bit width is the digit count or one below it, and one comparison settles which.
int DigitCount(std::uint64_t value) {
  const int estimate = (static_cast<int>(std::bit_width(value)) * 1233) >> 12;
  return estimate + static_cast<int>(value >= kPowersOfTen[estimate]);
}

// Texts are built in 64-bit words whose lowest byte is the first character, and stored in the
// machine's order.
void Store(char* out, std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  std::memcpy(out, &word, sizeof word);
}

// The sixteen decimal digits of two numbers below 10^8, leading zeros included, as two words: a's
// eight digits in `high`, b's in `low`. Each number is split into halves of four digits (32-bit
// lanes), each half into pairs (16-bit lanes), each pair into digits (bytes), every lane divided at
// once by a multiply and shift that is exact below the lane's bound. The SSE2 form does both
// numbers in one register; the other, for machines without SSE2 (SHORTEST_DECIMAL_PORTABLE builds
// it here too, for the tests), is SWAR (SIMD within a register) on one number per 64-bit word.
// SSE2 against the word form: meshpoints on the bench scan in 94 ms instead of 116 (fastest of 60
// runs).
#if defined(__SSE2__) && !defined(SHORTEST_DECIMAL_PORTABLE)
void SixteenDigits(std::uint32_t a, std::uint32_t b, std::uint64_t& high, std::uint64_t& low) {
  const __m128i x = _mm_set_epi64x(b, a);
  // x · 0xD1B71759 >> 45 is x / 10^4 below 10^8.
  const __m128i fours =
      _mm_srli_epi64(_mm_mul_epu32(x, _mm_set1_epi32(static_cast<int>(0xD1B71759u))), 45);
  const __m128i lastFours = _mm_sub_epi32(x, _mm_mul_epu32(fours, _mm_set1_epi32(10000)));
  const __m128i halves = _mm_or_si128(fours, _mm_slli_epi64(lastFours, 32));
  // x · 5243 >> 19 is x / 100 below 10^4; the upper 16 bits of each 32-bit lane are zero.
  const __m128i pairs = _mm_srli_epi16(_mm_mulhi_epu16(halves, _mm_set1_epi32(5243)), 3);
  const __m128i pairLanes = _mm_or_si128(
      pairs,
      _mm_slli_epi32(_mm_sub_epi16(halves, _mm_mullo_epi16(pairs, _mm_set1_epi32(100))), 16));
  // x · 6554 >> 16 is x / 10 below 100.
  const __m128i tens = _mm_mulhi_epu16(pairLanes, _mm_set1_epi16(6554));
  const __m128i digits = _mm_add_epi8(
      _mm_or_si128(
          tens,
          _mm_slli_epi16(_mm_sub_epi16(pairLanes, _mm_mullo_epi16(tens, _mm_set1_epi16(10))), 8)),
      _mm_set1_epi8('0'));
  high = static_cast<std::uint64_t>(_mm_cvtsi128_si64(digits));
  low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(digits, digits)));
}
#else
std::uint64_t EightDigits(std::uint32_t value) {
  std::uint64_t lanes = value / 10000 | std::uint64_t{value % 10000} << 32;
  // x · 10486 >> 20 is x / 100 below 10^4.
  const std::uint64_t hundreds = (lanes * 10486 >> 20) & 0x0000'007F'0000'007F;
  lanes = hundreds | (lanes - hundreds * 100) << 16;
  // x · 103 >> 10 is x / 10 below 100.
  const std::uint64_t tens = (lanes * 103 >> 10) & 0x000F'000F'000F'000F;
  lanes = tens | (lanes - tens * 10) << 8;
  return lanes + 0x3030'3030'3030'3030;
}

void SixteenDigits(std::uint32_t a, std::uint32_t b, std::uint64_t& high, std::uint64_t& low) {
  high = EightDigits(a);
  low = EightDigits(b);
}
#endif

// The digits of a significand as the first of 17 (followed by zeros): a first digit and two words
// of eight, whatever the count.
struct Seventeen {
  std::uint64_t first;  // the digit character
  std::uint64_t high, low;

  Seventeen(std::uint64_t significand, int count) {
    const std::uint64_t digits = significand * kPowersOfTen[17 - count];
    const auto upper = static_cast<std::uint32_t>(digits / 100'000'000);  // the first nine
    const std::uint32_t head = upper / 100'000'000;
    first = '0' + head;
    SixteenDigits(upper - head * 100'000'000, static_cast<std::uint32_t>(digits % 100'000'000),
                  high, low);
  }

  // Stores the 17 digits at out: they fit in the caller's room, as they start at most 6 bytes in
  // (after a sign and "0.000").
  void StoreAt(char* out) const {
    out[0] = static_cast<char>(first);
    Store(out + 1, high);
    Store(out + 9, low);
  }

  // Stores the digits with a point after the first `integers` (1 to 7) of them, which must be
  // followed by another digit. The digits go one place right; then the first word is stored again
  // over them at out, its integer digits in place, the point, and the fraction digits that are
  // already there, so no branch depends on where the point falls.
  void StoreWithPointAt(char* out, int integers) const {
    StoreAt(out + 1);
    const std::uint64_t word = first | high << 8;
    const std::uint64_t kept = (std::uint64_t{1} << 8 * integers) - 1;
    const std::uint64_t pointByte = std::uint64_t{0xFF} << 8 * integers;
    const std::uint64_t point = std::uint64_t{'.'} << 8 * integers;
    Store(out, (word & kept) | point | (word << 8 & ~(kept | pointByte)));
  }
};

// The smallest magnitude that the Dragonbox path takes, and the first it leaves to std::to_chars.
constexpr double kFastLow = std::numeric_limits<double>::min();
constexpr double kFastHigh = 0x1p53;

}  // namespace

char* WriteShortestDecimal(char* out, double value) {
  const double magnitude = std::fabs(value);
  // Negated so that a NaN, which fails both comparisons, goes to std::to_chars too.
  if (!(magnitude >= kFastLow && magnitude < kFastHigh))
    return std::to_chars(out, out + kShortestDecimalMaxLength, value).ptr;

  // value = ±significand · 10^exponent, the significand with no trailing zero.
  const auto decimal = jkj::dragonbox::to_decimal(value);
  *out = '-';
  out += static_cast<int>(decimal.is_negative);
  const std::uint64_t significand = decimal.significand;
  const int count = DigitCount(significand);
  const int exponent = decimal.exponent;
  const int power = exponent + count - 1;  // of the first digit, in [-308, 15]
  const Seventeen digits(significand, count);

  // The lengths of both forms without the sign; the fixed form wins a tie.
  const int scientificLength = count + static_cast<int>(count > 1) + 2 + (power <= -100 ? 3 : 2);
  const int fixedLength = exponent >= 0 ? count + exponent
                          : power >= 0  ? count + 1
                                        : count + 1 - power;

  if (fixedLength > scientificLength) {
    if (count > 1) {
      digits.StoreWithPointAt(out, 1);
      out += count + 1;
    } else {
      *out++ = static_cast<char>(digits.first);
    }
    *out++ = 'e';
    *out++ = power < 0 ? '-' : '+';
    auto size = static_cast<unsigned>(power < 0 ? -power : power);
    if (size >= 100) {
      *out++ = static_cast<char>('0' + size / 100);
      size %= 100;
    }
    std::memcpy(out, kDigitPairs + 2 * size, 2);
    return out + 2;
  }
  if (exponent >= 0) {  // an integer below 2^53: its zeros are among the 17 digits
    digits.StoreAt(out);
    return out + count + exponent;
  }
  if (power >= 0) {
    if (power < 7) {
      digits.StoreWithPointAt(out, power + 1);
    } else {  // the integer digits moved back one place over the point's
      digits.StoreAt(out + 1);
      for (int k = 0; k <= power; ++k) out[k] = out[k + 1];
      out[power + 1] = '.';
    }
    return out + count + 1;
  }
  // "0.", the zeros before the first digit (at most three, or the scientific form is shorter),
  // then the digits over the rest of the zeros.
  Store(out, 0x3030'3030'3030'2E30);
  digits.StoreAt(out - power + 1);
  return out + count + 1 - power;
}

}  // namespace shapemeasure
