// Per-label moments of a label image, each pixel taken as a filled unitX × unitY rectangle. The
// passes are templates over the image type, for samples of any unsigned width: a table indexed by
// the sample for samples of up to 16 bits, a hash table of the labels that occur above (which
// labels chosen to collide cannot slow down: see LabelSumMap).
//
// Pixel (row i, column j) has its centre at x = (j + ½)·unitX, y = (i + ½)·unitY, but the
// coordinates are formed by repeated addition (x starts at ½·unitX in every row and grows by unitX
// per column; y likewise per row), which rounds differently from the closed form for units such as
// 0.1; the printed digits depend on it. Every formula below is evaluated in its written order.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numbers>
#include <random>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "core/numtext.hpp"
#include "core/pages.hpp"

namespace shapemeasure {

struct LabelSums {
  std::uint64_t n;  // 64 bits, so a label of 2^32 pixels or more keeps its true count
  double sx, sy, sxx, syy, sxy;
};

// One record per 16-bit sample value, indexed by the value itself: no search, no bounds test.
using SumTable = std::array<LabelSums, 65536>;

// The sample type of an image: anything with height, width and Row(i) giving a span of unsigned
// samples.
template <class Image>
using SampleOf = std::remove_cvref_t<decltype(std::declval<const Image&>().Row(0)[0])>;

// The pass that every store of records shares, over rows whose first has its centre at y; returns
// the y of the row after them, so that bands of an image's rows passed in order from the top
// (as ReadImageRows hands them over) form the same y as one pass over the image. recordOf(label)
// gives the label's record, which is used only until the next call. A run of equal labels is
// summed in registers and written back once, each pixel still added on its own and in row-major
// order, so every sum takes the same values in the same order as one record updated pixel by
// pixel, whatever the store.
template <class Image, class RecordOf>
double AddLabelSumsOfRows(const Image& image, double y, double unitX, double unitY,
                          RecordOf&& recordOf) {
  using Sample = SampleOf<Image>;
  static_assert(std::is_unsigned_v<Sample>, "labels are unsigned samples");
  for (decltype(image.height) i = 0; i < image.height; ++i) {
    const double yy = y * y;
    double x = 0.5 * unitX;
    const auto row = image.Row(i);
    const Sample* sample = row.data();
    const Sample* const end = sample + row.size();
    // One pixel's terms, and the step to the next column.
    const auto addPixel = [&](LabelSums& s) {
      s.sx += x;
      s.sxx += x * x;
      s.sy += y;
      s.syy += yy;
      s.sxy += x * y;
      x = x + unitX;
    };
    while (sample != end) {
      const Sample label = *sample;
      LabelSums& record = recordOf(label);
      if (sample + 1 == end || sample[1] != label) {
        // A pixel alone (as in noise) is added in place, which costs less than a run's round trip.
        record.n += 1;
        addPixel(record);
        ++sample;
        continue;
      }
      LabelSums s = record;
      const Sample* const start = sample;
      do {
        addPixel(s);
        ++sample;
      } while (sample != end && *sample == label);
      s.n += static_cast<std::uint64_t>(sample - start);
      record = s;
    }
    y = y + unitY;
  }
  return y;
}

class LabelSumMap;

// The passes over an image handed over in bands of rows, in order from the top: each Add continues
// the rows of the one before, into a store cleared before the first band (ClearLabelSums, or
// LabelSumMap::Clear), and the records end as one pass over the whole image leaves them.
class LabelSumsOfBands {
 public:
  LabelSumsOfBands(double unitX, double unitY) : unitX_(unitX), unitY_(unitY), y_(0.5 * unitY) {}

  // The table of records, for samples of up to 16 bits.
  template <class Rows>
  void Add(const Rows& rows, SumTable& sum) {
    y_ = AddLabelSumsOfRows(rows, y_, unitX_, unitY_,
                            [&](std::size_t label) -> LabelSums& { return sum[label]; });
  }
  // The hash table, for samples of any width (defined after LabelSumMap).
  template <class Rows>
  void Add(const Rows& rows, LabelSumMap& sums);

 private:
  double unitX_, unitY_;
  double y_;  // the centre of the next band's first row
};

// Clears the records of the values that samples of the given width can take.
inline void ClearLabelSums(SumTable& sum, int bitsPerSample) {
  const std::size_t used = std::size_t{1} << bitsPerSample;
  for (std::size_t label = 0; label < used; ++label) sum[label] = {};
}

// The table-indexed pass, for samples of up to 16 bits (and image.bitsPerSample up to 16): the
// records of the values the samples can take are cleared, then summed.
template <class Image>
void AccumulateLabelSums(const Image& image, double unitX, double unitY, SumTable& sum) {
  static_assert(sizeof(SampleOf<Image>) <= 2, "the table holds a record per 16-bit value");
  ClearLabelSums(sum, image.bitsPerSample);
  LabelSumsOfBands(unitX, unitY).Add(image, sum);
}

// The records of the labels that occur, for samples of any width: its memory grows with the number
// of labels, not with 2^bits. A hash table with open addressing and linear probing holds each label
// beside the index of its record, so that a probe reads one slot; records are kept densely in order
// of first occurrence. Growth throws std::bad_alloc or std::length_error, as the vectors do.
//
// The slot of a label is first its Fibonacci hash (the label times 2^64 / golden ratio, its top
// bits), one multiplication that spreads the labels of real images (consecutive, or multiples of a
// step) evenly. Labels chosen to share a run of slots would make each lookup walk the run (60,000
// such labels took seconds), so the map defends with a fallback on long probes: a probe that passes
// kLongProbe slots rebuilds the table under a keyed hash (the label xor a per-process random key
// from std::random_device, through the 64-bit multiply-xorshift finaliser), for which nobody who
// knows the code but not the key can choose colliding labels; the map stays keyed until Clear. A
// keyed hash from the start would cost its mixing on every lookup; the fallback costs a counter
// per probe, and whoever forces it has paid at most kLongProbe slots per lookup before. Nothing
// printed depends on the slots: the records are summed per label in pixel order, and listed by
// label. A map moved from takes Clear before it is used again.
class LabelSumMap {
 public:
  // The multiplier of the Fibonacci hash: 2^64 / golden ratio, rounded to odd.
  static constexpr std::uint64_t kFibonacci = 0x9E3779B97F4A7C15u;
  // A probe that passes this many slots switches the map to the keyed hash. At most half the slots
  // are taken: consecutive labels, or the bench's multiples of a step, never come near it; random
  // ones pass it once some tens of thousands are in, which costs one rebuild and changes nothing
  // printed. Labels placed in runs just short of it walk 8 slots a lookup on average; at 32 they
  // walked 16, and 20 million lookups of 200,000 such labels took 2.9 times as long as of random
  // ones.
  static constexpr std::size_t kLongProbe = 16;

  void Clear() {
    records_.clear();
    slots_.assign(kInitialSlots, Slot{0, kEmpty});
    shift_ = 64 - kInitialSlotBits;
    last_ = Slot{0, kEmpty};
    keyed_ = slow_ = false;
  }

  // The label's record, added with zero sums at its first occurrence. Taken into the pass over the
  // pixels: called from LabelRecords, GCC kept it out of line, and labelmoments on the bench's
  // labels32_fewer.tif ran 4 % more instructions (callgrind). Only the Fibonacci hash is inline;
  // one flag sends a keyed or new map out of line.
  [[gnu::always_inline]] LabelSums& operator[](std::uint64_t label) {
    // The label looked up last is tried first: in the rows of a label image the same few labels
    // come back run after run.
    if (last_.index != kEmpty && last_.label == label) return records_[last_.index];
    if (slow_) [[unlikely]]
      return Find(label);
    std::size_t slot = FibonacciSlot(label, shift_);
    for (std::size_t probe = 0; slots_[slot].index != kEmpty; ++probe) {
      if (slots_[slot].label == label) return records_[(last_ = slots_[slot]).index];
      if (probe == kLongProbe) [[unlikely]]
        return Rekeyed(label);
      slot = (slot + 1) & (slots_.size() - 1);
    }
    return Add(label, slot);
  }

  std::size_t size() const { return records_.size(); }

  // Calls visit(label, sums) for every label that occurred, in ascending order of the label.
  template <class Visit>
  void ForEachAscending(Visit&& visit) const {
    std::vector<Slot> taken;
    taken.reserve(records_.size());
    for (const Slot& slot : slots_)
      if (slot.index != kEmpty) taken.push_back(slot);
    std::sort(taken.begin(), taken.end(),
              [](const Slot& a, const Slot& b) { return a.label < b.label; });
    for (const Slot& slot : taken) visit(slot.label, records_[slot.index]);
  }

  // Whether a long probe has switched the map to the keyed hash.
  bool keyed() const { return keyed_; }

  // The slots that looking up every label once steps past: the sum of each label's distance from
  // the slot its hash gives. Random slots at the map's load make it below the number of labels;
  // labels that share a run of slots make it grow with the square of their number.
  std::size_t Displacement() const {
    std::size_t steps = 0;
    for (std::size_t slot = 0; slot < slots_.size(); ++slot)
      if (slots_[slot].index != kEmpty)
        steps += (slot - SlotOf(slots_[slot].label)) & (slots_.size() - 1);
    return steps;
  }

 private:
  struct Slot {
    std::uint64_t label;
    std::size_t index;  // of the label's record; kEmpty in a free slot
  };
  static constexpr std::size_t kEmpty = SIZE_MAX;
  static constexpr unsigned kInitialSlotBits = 10;
  static constexpr std::size_t kInitialSlots = std::size_t{1} << kInitialSlotBits;

  // The key of the keyed hash, drawn once per process; the clock and an address stand in where no
  // random device answers.
  static std::uint64_t ProcessKey() {
    static const std::uint64_t key = [] {
      try {
        std::random_device device;
        return std::uint64_t{device()} << 32 ^ device();
      } catch (...) {
        static const int here = 0;
        return static_cast<std::uint64_t>(
                   std::chrono::steady_clock::now().time_since_epoch().count()) ^
               reinterpret_cast<std::uintptr_t>(&here);
      }
    }();
    return key;
  }

  // The multiply-xorshift finaliser: every bit of its input moves every bit of its output.
  static std::uint64_t Mix(std::uint64_t h) {
    h = (h ^ (h >> 33)) * 0xFF51AFD7ED558CCDu;
    h = (h ^ (h >> 33)) * 0xC4CEB9FE1A85EC53u;
    return h ^ (h >> 33);
  }

  static std::size_t FibonacciSlot(std::uint64_t label, unsigned shift) {
    return static_cast<std::size_t>((label * kFibonacci) >> shift);
  }
  std::size_t SlotOf(std::uint64_t label, unsigned shift) const {
    return keyed_ ? static_cast<std::size_t>(Mix(label ^ key_) >> shift)
                  : FibonacciSlot(label, shift);
  }
  std::size_t SlotOf(std::uint64_t label) const { return SlotOf(label, shift_); }

  // Takes the free slot at the end of the label's probe for a new record.
  LabelSums& Add(std::uint64_t label, std::size_t slot) {
    records_.push_back({});  // first, so that a failure leaves the map as it was
    slots_[slot] = last_ = Slot{label, records_.size() - 1};
    // At most half the slots are taken, so a probe ends soon.
    if (records_.size() * 2 > slots_.size()) Grow(slots_.size() * 2);
    return records_.back();
  }

  // operator[] for a map that is keyed or has no slots yet.
  [[gnu::noinline]] LabelSums& Find(std::uint64_t label) {
    if (slots_.empty()) Clear();
    std::size_t slot = SlotOf(label);
    for (std::size_t probe = 0; slots_[slot].index != kEmpty; ++probe) {
      if (slots_[slot].label == label) return records_[(last_ = slots_[slot]).index];
      if (probe == kLongProbe && !keyed_) return Rekeyed(label);
      slot = (slot + 1) & (slots_.size() - 1);
    }
    return Add(label, slot);
  }

  // After a long probe: places every label anew under the keyed hash, then finds or adds the label.
  [[gnu::noinline]] LabelSums& Rekeyed(std::uint64_t label) {
    key_ = ProcessKey();
    keyed_ = true;
    try {
      Grow(slots_.size());
    } catch (...) {
      keyed_ = false;  // the slots are as they were, placed by the Fibonacci hash
      throw;
    }
    slow_ = true;
    return Find(label);
  }

  // Places every label anew in `count` slots (a power of two, at least the present count) under
  // the present hash; a failure leaves the slots as they were.
  void Grow(std::size_t count) {
    decltype(slots_) slots(count, Slot{0, kEmpty});
    unsigned shift = shift_;
    for (std::size_t size = slots_.size(); size < count; size *= 2) --shift;
    for (const Slot& old : slots_) {
      if (old.index == kEmpty) continue;
      std::size_t slot = SlotOf(old.label, shift);
      while (slots[slot].index != kEmpty) slot = (slot + 1) & (slots.size() - 1);
      slots[slot] = old;
    }
    slots_ = std::move(slots);
    shift_ = shift;
  }

  // From pages.hpp, whose large pages make growing to millions of labels cost fewer page faults.
  std::vector<LabelSums, LargeArrayAllocator<LabelSums>> records_;
  std::vector<Slot, LargeArrayAllocator<Slot>> slots_;  // a power of two of them
  unsigned shift_ = 64 - kInitialSlotBits;
  Slot last_{0, kEmpty};  // the label looked up last
  bool keyed_ = false;    // whether slots come from the keyed hash
  bool slow_ = true;      // keyed_, or no slots yet: operator[] leaves it to Find
  std::uint64_t key_ = 0;
};

template <class Rows>
void LabelSumsOfBands::Add(const Rows& rows, LabelSumMap& sums) {
  y_ = AddLabelSumsOfRows(rows, y_, unitX_, unitY_,
                          [&](std::uint64_t label) -> LabelSums& { return sums[label]; });
}

// The hashed pass, for samples of any unsigned width: sums is cleared, then holds a record for
// every label that occurs.
template <class Image>
void AccumulateLabelSums(const Image& image, double unitX, double unitY, LabelSumMap& sums) {
  sums.Clear();
  LabelSumsOfBands(unitX, unitY).Add(image, sums);
}

// A pixel's width or height: greater than zero and finite, else Fault::kBadUnitLength. labelmoments
// reads its arguments as atof does and hands their values here; the module hands its floats.
inline Result<double> CheckUnitLength(double length) {
  if (!(length > 0) || !std::isfinite(length)) return Failure(Fault::kBadUnitLength);
  return length;
}

// The records of one image's labels, in the store its samples call for: the table for samples of
// up to 16 bits (a record for every value they can take), the hash table for wider ones (a record
// for every label that occurs). labelmoments and the module's label_moments keep their records
// here, so that both make the same choice. The image comes in one call or in bands of rows in order
// from the top, each continuing the one before. Add and ForEachAscending throw std::bad_alloc or
// std::length_error when the records cannot be had.
class LabelRecords {
 public:
  LabelRecords(double unitX, double unitY) : pass_(unitX, unitY) {}

  // rows: an image or band with bitsPerSample and Row(i), as AddLabelSumsOfRows takes it.
  template <class Rows>
  void Add(const Rows& rows) {
    if constexpr (sizeof(SampleOf<Rows>) <= 2) {
      if (!table_) {
        table_.reset(new SumTable);  // not zeroed: only the values of the samples' width are used
        ClearLabelSums(*table_, rows.bitsPerSample);
        values_ = std::size_t{1} << rows.bitsPerSample;
      }
      pass_.Add(rows, *table_);
    } else {
      pass_.Add(rows, map_);  // a new map clears itself at its first label
    }
  }

  // Calls visit(label, sums) for every label that occurred, in ascending order of the label.
  template <class Visit>
  void ForEachAscending(Visit&& visit) const {
    if (!table_) return map_.ForEachAscending(visit);
    for (std::size_t label = 0; label < values_; ++label)
      if ((*table_)[label].n != 0) visit(std::uint64_t{label}, (*table_)[label]);
  }

 private:
  LabelSumsOfBands pass_;
  std::unique_ptr<SumTable> table_;  // for samples of up to 16 bits
  LabelSumMap map_;                  // for wider ones
  std::size_t values_ = 0;           // the values the table's samples can take
};

struct LabelMoments {
  double mx, my;
  double orientation;                // degrees: direction of the minor axis, from +x towards +y
  double firstSpread, secondSpread;  // smaller first
};

inline LabelMoments ComputeLabelMoments(const LabelSums& s, double unitX, double unitY) {
  constexpr double kPi = std::numbers::pi;
  constexpr double kTwoPi = 2 * std::numbers::pi;
  const double n = static_cast<double>(s.n);
  LabelMoments m{};
  m.mx = s.sx / n;
  m.my = s.sy / n;
  // A uniform interval of length l has the second moment l²/12 about its centre.
  const double mxx = n * (unitX * unitX / 12 - m.mx * m.mx) + s.sxx;
  const double myy = n * (unitY * unitY / 12 - m.my * m.my) + s.syy;
  const double mxy = s.sxy - (m.my * m.mx) * n;
  const double bigX = 2 * (mxx - myy);
  const double bigY = 4 * mxy;
  const double u = std::fmod(std::atan2(bigY, bigX) + kTwoPi, kTwoPi);
  const double p = 2 * (mxx + myy);
  const double d = std::cos(u) * bigX + std::sin(u) * bigY;
  const double e = p + d;
  const double f = p - d;
  double b;
  if (e > f) {
    b = std::fmod(u + kPi, kTwoPi);
    m.firstSpread = std::sqrt(f / n);
    m.secondSpread = std::sqrt(e / n);
  } else {
    b = u;
    m.firstSpread = std::sqrt(e / n);
    m.secondSpread = std::sqrt(f / n);
  }
  m.orientation = b * 90 / kPi;
  return m;
}

// The bytes of one output line, "%llu\t%llu\t%lg\t%lg\t%lg\t%lg\t%lg\n" of label, count and
// moments, as printf writes them (WriteGeneral, numtext.hpp, for the %lg). A million lines take
// 0.39 s instead of printf's 0.97 s (measured writing to /dev/null), which is what lets
// labelmoments on a million labels stay within twice its time on 60,000 (bench/). out holds
// kLabelLineBytes; returns the line's length.
inline constexpr std::size_t kLabelLineBytes = 2 * 21 + 5 * (kGeneralMaxLength + 1);

inline std::size_t FormatLabelLine(char* out, std::uint64_t label, std::uint64_t n,
                                   const LabelMoments& m) {
  char* p = std::to_chars(out, out + 20, label).ptr;
  *p++ = '\t';
  p = std::to_chars(p, p + 20, n).ptr;
  *p++ = '\t';
  p = WriteGeneralLine(p, {m.mx, m.my, m.orientation, m.firstSpread, m.secondSpread});
  return static_cast<std::size_t>(p - out);
}

}  // namespace shapemeasure
