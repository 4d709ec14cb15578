#include "rl.hpp"

#include <algorithm>
#include <cassert>

#include "text_chars.hpp"

namespace {

class Scanner {
 public:
  Scanner(std::string_view text, std::uint32_t limit) : text_(text), limit_(limit) {}

  bool AtEnd() const { return pos_ == text_.size(); }
  char Peek() const { return text_[pos_]; }
  void Skip() { ++pos_; }
  // An item ends at a comma or at the end of the text.
  bool AtItemEnd() const { return AtEnd() || Peek() == ','; }
  bool AtDigit() const { return !AtEnd() && IsDigit(Peek()); }

  // Reads a run of digits; false as soon as the value read so far exceeds the limit.
  bool ReadValue(std::uint32_t& value) {
    std::uint64_t v = 0;
    while (AtDigit()) {
      v = v * 10 + static_cast<std::uint64_t>(Peek() - '0');
      if (v > limit_) return false;
      Skip();
    }
    value = static_cast<std::uint32_t>(v);
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  std::uint32_t limit_;
};

}  // namespace

Status RangeList(std::string_view text, std::uint32_t limit, std::span<std::uint8_t> table) {
  assert(table.size() == std::size_t{limit} + 1);
  const Failure bad = Error("bad range list.");
  std::fill(table.begin(), table.end(), std::uint8_t{0});
  auto select = [&](std::uint32_t from, std::uint32_t to) {
    std::fill(table.begin() + from, table.begin() + to + 1, std::uint8_t{1});
  };

  Scanner scan(text, limit);
  while (!scan.AtEnd()) {
    if (scan.Peek() == ',') {  // an empty item
      scan.Skip();
      continue;
    }
    std::uint32_t from = 0;
    if (scan.AtDigit()) {
      if (!scan.ReadValue(from)) return bad;
      if (scan.AtItemEnd()) {
        select(from, from);
        continue;
      }
      if (scan.Peek() != '-') return bad;
    } else if (scan.Peek() != '-') {
      return bad;
    }
    scan.Skip();  // the hyphen; `from` is 0 when the item begins with it
    std::uint32_t to = limit;
    if (scan.AtDigit()) {
      if (!scan.ReadValue(to) || !scan.AtItemEnd() || to < from) return bad;
    } else if (!scan.AtItemEnd()) {
      return bad;
    }
    select(from, to);
  }
  return {};
}
