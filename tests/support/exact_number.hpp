// An exact number for the tests' references: every double is an integer times a power of two, and
// sums, differences and products of such numbers stay so, so the determinants and comparisons of
// the geometry can be evaluated exactly without any floating-point step. Written here (a signed
// big integer and a binary exponent) rather than taken from GMP so that the tests need no package
// beyond those of the build, and so that the reference shares no arithmetic with the code it
// checks.
#pragma once

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace shapemeasure {

class ExactNumber {
 public:
  ExactNumber() = default;
  // Any finite double, subnormals included.
  explicit ExactNumber(double value) {
    assert(std::isfinite(value));
    if (value == 0.0) return;
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);
    auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    exponent_ = exponent - 53;
    sign_ = value < 0 ? -1 : 1;
    while (mantissa != 0) {
      magnitude_.push_back(static_cast<std::uint32_t>(mantissa));
      mantissa >>= 32;
    }
  }

  int sign() const { return sign_; }

  // The nearest double, or nearly (the digits rounded one by one): for tolerances, not for signs.
  double ToDouble() const {
    double value = 0;
    for (std::size_t k = 0; k < magnitude_.size(); ++k)
      value += std::ldexp(double(magnitude_[k]), exponent_ + 32 * static_cast<int>(k));
    return sign_ * value;
  }

  friend ExactNumber operator-(ExactNumber a) {
    a.sign_ = -a.sign_;
    return a;
  }

  friend ExactNumber operator+(const ExactNumber& a, const ExactNumber& b) {
    if (a.sign_ == 0) return b;
    if (b.sign_ == 0) return a;
    const int exponent = std::min(a.exponent_, b.exponent_);
    const auto x = Shifted(a.magnitude_, a.exponent_ - exponent);
    const auto y = Shifted(b.magnitude_, b.exponent_ - exponent);
    ExactNumber sum;
    sum.exponent_ = exponent;
    if (a.sign_ == b.sign_) {
      sum.magnitude_ = Add(x, y);
      sum.sign_ = a.sign_;
    } else {
      const int order = CompareDigits(x, y);
      if (order == 0) return {};
      sum.magnitude_ = order > 0 ? Subtract(x, y) : Subtract(y, x);
      sum.sign_ = order > 0 ? a.sign_ : b.sign_;
    }
    return sum;
  }

  friend ExactNumber operator-(const ExactNumber& a, const ExactNumber& b) { return a + (-b); }

  friend ExactNumber operator*(const ExactNumber& a, const ExactNumber& b) {
    if (a.sign_ == 0 || b.sign_ == 0) return {};
    ExactNumber product;
    product.sign_ = a.sign_ * b.sign_;
    product.exponent_ = a.exponent_ + b.exponent_;
    product.magnitude_.assign(a.magnitude_.size() + b.magnitude_.size(), 0);
    for (std::size_t i = 0; i < a.magnitude_.size(); ++i) {
      std::uint64_t carry = 0;
      for (std::size_t j = 0; j < b.magnitude_.size(); ++j) {
        const std::uint64_t t =
            std::uint64_t{a.magnitude_[i]} * b.magnitude_[j] + product.magnitude_[i + j] + carry;
        product.magnitude_[i + j] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
      }
      product.magnitude_[i + b.magnitude_.size()] = static_cast<std::uint32_t>(carry);
    }
    Trim(product.magnitude_);
    return product;
  }

  friend int Compare(const ExactNumber& a, const ExactNumber& b) { return (a - b).sign(); }
  friend bool operator<(const ExactNumber& a, const ExactNumber& b) { return Compare(a, b) < 0; }
  friend bool operator==(const ExactNumber& a, const ExactNumber& b) { return Compare(a, b) == 0; }

 private:
  using Digits = std::vector<std::uint32_t>;  // least significant first, no leading zero

  static void Trim(Digits& d) {
    while (!d.empty() && d.back() == 0) d.pop_back();
  }

  static Digits Shifted(const Digits& d, int bits) {
    const auto words = static_cast<std::size_t>(bits / 32);
    const int rest = bits % 32;
    Digits shifted(words, 0);
    std::uint32_t carry = 0;
    for (const std::uint32_t digit : d) {
      shifted.push_back(static_cast<std::uint32_t>(digit << rest) | carry);
      carry = rest == 0 ? 0 : digit >> (32 - rest);
    }
    shifted.push_back(carry);
    Trim(shifted);
    return shifted;
  }

  static int CompareDigits(const Digits& x, const Digits& y) {
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    for (std::size_t k = x.size(); k-- > 0;)
      if (x[k] != y[k]) return x[k] < y[k] ? -1 : 1;
    return 0;
  }

  static Digits Add(const Digits& x, const Digits& y) {
    Digits sum(std::max(x.size(), y.size()) + 1, 0);
    std::uint64_t carry = 0;
    for (std::size_t k = 0; k < sum.size(); ++k) {
      const std::uint64_t t = carry + (k < x.size() ? x[k] : 0) + (k < y.size() ? y[k] : 0);
      sum[k] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    Trim(sum);
    return sum;
  }

  // x - y for x >= y.
  static Digits Subtract(const Digits& x, const Digits& y) {
    Digits difference(x.size(), 0);
    std::int64_t borrow = 0;
    for (std::size_t k = 0; k < x.size(); ++k) {
      std::int64_t t = std::int64_t{x[k]} - (k < y.size() ? y[k] : 0) - borrow;
      borrow = t < 0 ? 1 : 0;
      if (t < 0) t += std::int64_t{1} << 32;
      difference[k] = static_cast<std::uint32_t>(t);
    }
    Trim(difference);
    return difference;
  }

  int sign_ = 0;  // -1, 0 or 1; the magnitude is empty for 0
  Digits magnitude_;
  int exponent_ = 0;
};

}  // namespace shapemeasure
