#include "image/rl.hpp"

#include <algorithm>
#include <cassert>
#include <new>

#include "core/text_chars.hpp"

namespace shapemeasure {

namespace {

class Scanner {
 public:
  Scanner(std::string_view text, std::uint64_t limit) : text_(text), limit_(limit) {}

  bool AtEnd() const { return pos_ == text_.size(); }
  char Peek() const { return text_[pos_]; }
  void Skip() { ++pos_; }
  // An item ends at a comma or at the end of the text.
  bool AtItemEnd() const { return AtEnd() || Peek() == ','; }
  bool AtDigit() const { return !AtEnd() && IsDigit(Peek()); }

  // Reads a run of digits; false as soon as the value read so far would exceed the limit. The
  // test v * 10 + d <= limit is made as v <= (limit - d) / 10, which cannot overflow.
  bool ReadValue(std::uint64_t& value) {
    std::uint64_t v = 0;
    while (AtDigit()) {
      const auto digit = static_cast<std::uint64_t>(Peek() - '0');
      if (digit > limit_ || v > (limit_ - digit) / 10) return false;
      v = v * 10 + digit;
      Skip();
    }
    value = v;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  std::uint64_t limit_;
};

// Hands every item's range to select(from, to) in the order of the text; false when the text breaks
// the grammar or names a value above the limit.
template <class Select>
bool ScanRangeList(std::string_view text, std::uint64_t limit, Select select) {
  Scanner scan(text, limit);
  while (!scan.AtEnd()) {
    if (scan.Peek() == ',') {  // an empty item
      scan.Skip();
      continue;
    }
    std::uint64_t from = 0;
    if (scan.AtDigit()) {
      if (!scan.ReadValue(from)) return false;
      if (scan.AtItemEnd()) {
        select(from, from);
        continue;
      }
      if (scan.Peek() != '-') return false;
    } else if (scan.Peek() != '-') {
      return false;
    }
    scan.Skip();  // the hyphen; `from` is 0 when the item begins with it
    std::uint64_t to = limit;
    if (scan.AtDigit()) {
      if (!scan.ReadValue(to) || !scan.AtItemEnd() || to < from) return false;
    } else if (!scan.AtItemEnd()) {
      return false;
    }
    select(from, to);
  }
  return true;
}

}  // namespace

Status RangeList(std::string_view text, std::uint32_t limit, std::span<std::uint8_t> table) {
  assert(table.size() == std::size_t{limit} + 1);
  std::fill(table.begin(), table.end(), std::uint8_t{0});
  // Every value is at most limit, so it indexes the table.
  const bool ok = ScanRangeList(text, limit, [&](std::uint64_t from, std::uint64_t to) {
    std::fill(table.begin() + static_cast<std::ptrdiff_t>(from),
              table.begin() + static_cast<std::ptrdiff_t>(to) + 1, std::uint8_t{1});
  });
  if (!ok) return Failure(Fault::kBadRangeList);
  return {};
}

Result<std::vector<ValueRange>> RangeListRanges(std::string_view text, std::uint64_t limit) {
  std::vector<ValueRange> ranges;
  bool ok = false;
  try {
    ok = ScanRangeList(text, limit, [&](std::uint64_t from, std::uint64_t to) {
      ranges.push_back({from, to});
    });
  } catch (const std::bad_alloc&) {
    return Failure(Fault::kMemoryAllocation);
  }
  if (!ok) return Failure(Fault::kBadRangeList);
  MergeRanges(ranges);
  return ranges;
}

void MergeRanges(std::vector<ValueRange>& ranges) {
  std::sort(ranges.begin(), ranges.end(),
            [](const ValueRange& a, const ValueRange& b) { return a.from < b.from; });
  // Merged in place: a range that overlaps or touches the last kept one extends it. `to + 1` is
  // not formed, since the last kept range may end at 2^64 - 1.
  std::size_t kept = 0;
  for (const ValueRange& range : ranges) {
    if (kept > 0 && (range.from <= ranges[kept - 1].to || range.from - 1 == ranges[kept - 1].to)) {
      ranges[kept - 1].to = std::max(ranges[kept - 1].to, range.to);
      continue;
    }
    ranges[kept++] = range;
  }
  ranges.resize(kept);
}

}  // namespace shapemeasure
