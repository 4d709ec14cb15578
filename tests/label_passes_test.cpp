// The label tools' per-pixel passes against the literal ones of reference/, in-process on
// random label images: the moment sums must be bit for bit the same (every addition in the same
// order), and the hull chains the same vertices, whatever the width of the samples that carry the
// labels: the table passes also over 8-bit samples, the passes for wide samples (hashed sums, range
// selection) over the same images with every label moved up near 2^64, which keeps their order.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "image/rif.hpp"
#include "labels/hull.hpp"
#include "labels/moments.hpp"
#include "reference/literal_labels.hpp"
#include "support/colliding_labels.hpp"
#include "support/test_image.hpp"

namespace shapemeasure {

namespace {

struct Random {
  std::mt19937 engine;
  std::uint32_t operator()() { return static_cast<std::uint32_t>(engine()); }
};

// Runs of equal labels of random lengths, crossing rows, drawn from a few labels or from all the
// bit depth allows; now and then a single odd pixel inside a run.
TestImage RandomImage(Random& random) {
  TestImage image;
  image.bitsPerSample = std::vector<int>{1, 2, 4, 8, 12, 16}[random() % 6];
  // Now and then a few rows of thousands of columns.
  const bool wide = random() % 8 == 0;
  image.width = static_cast<std::int32_t>(wide ? 2000 + random() % 3000 : 1 + random() % 90);
  image.height = static_cast<std::int32_t>(1 + random() % (wide ? 3 : 25));
  const std::uint32_t mask = (1u << image.bitsPerSample) - 1;
  const std::uint32_t few = 1 + random() % 5;
  const bool fewLabels = random() % 2 == 0;
  const auto count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  while (image.samples.size() < count) {
    const auto label = static_cast<std::uint16_t>((fewLabels ? random() % few : random()) & mask);
    const std::uint32_t run = random() % 4 == 0 ? 1 + random() % 3 : 1 + random() % 60;
    for (std::uint32_t k = 0; k < run && image.samples.size() < count; ++k)
      image.samples.push_back(random() % 50 == 0 ? static_cast<std::uint16_t>(random() & mask)
                                                 : label);
  }
  return image;
}

// The image's labels moved up by 2^64 - 2^16, as 64-bit samples.
constexpr std::uint64_t kHigh = ~std::uint64_t{0xFFFF};
TestGrid<std::uint64_t> Widen(const TestImage& image) {
  TestGrid<std::uint64_t> wide{image.width, image.height, 64, {}};
  for (const std::uint16_t label : image.samples) wide.samples.push_back(kHigh + label);
  return wide;
}

// The image as 8-bit samples, as a NumPy array of uint8 hands them over; its labels fit.
TestGrid<std::uint8_t> Narrow(const TestImage& image) {
  TestGrid<std::uint8_t> narrow{image.width, image.height, image.bitsPerSample, {}};
  for (const std::uint16_t label : image.samples)
    narrow.samples.push_back(static_cast<std::uint8_t>(label));
  return narrow;
}

bool SameBits(const LabelSums& a, const LabelSums& b) {
  const auto same = [](double x, double y) {
    return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y);
  };
  return a.n == b.n && same(a.sx, b.sx) && same(a.sy, b.sy) && same(a.sxx, b.sxx) &&
         same(a.syy, b.syy) && same(a.sxy, b.sxy);
}

TEST(LabelPassesAgreeWithLiteral, MomentSumsBitForBit) {
  static SumTable fast, literal;
  LabelSumMap hashed;
  Random random{std::mt19937(31)};
  // Units whose repeated sums round (0.1, 0.3), stay exact (1, 0.25), or are far from 1.
  const double units[] = {1, 0.1, 0.3, 0.25, 7.3, 1e-7, 12345.678};
  for (int trial = 0; trial < 400; ++trial) {
    const TestImage image = RandomImage(random);
    const double unitX = units[random() % std::size(units)];
    const double unitY = units[random() % std::size(units)];
    // Stale values in the tables must not matter: both passes clear what they use.
    fast[random() % 65536].n = 5;
    AccumulateLabelSums(image, unitX, unitY, fast);
    literal::AccumulateLabelSums(image, unitX, unitY, literal);
    const std::size_t used = std::size_t{1} << image.bitsPerSample;
    for (std::size_t label = 0; label < used; ++label)
      ASSERT_TRUE(SameBits(fast[label], literal[label])) << "trial " << trial << " label " << label;

    // The table pass over 8-bit samples, for images whose labels fit in them.
    if (image.bitsPerSample <= 8) {
      static SumTable narrow;
      AccumulateLabelSums(Narrow(image), unitX, unitY, narrow);
      for (std::size_t label = 0; label < used; ++label)
        ASSERT_TRUE(SameBits(narrow[label], literal[label])) << "trial " << trial;
    }

    // The hashed pass lists exactly the labels that occur, ascending, with the same sums.
    AccumulateLabelSums(Widen(image), unitX, unitY, hashed);
    std::vector<std::uint64_t> listed;
    hashed.ForEachAscending([&](std::uint64_t label, const LabelSums& s) {
      listed.push_back(label);
      EXPECT_TRUE(SameBits(s, literal[label - kHigh])) << "trial " << trial << " label " << label;
    });
    std::vector<std::uint64_t> occurring;
    for (std::size_t label = 0; label < used; ++label)
      if (literal[label].n != 0) occurring.push_back(kHigh + label);
    ASSERT_EQ(listed, occurring) << "trial " << trial;

    // The records that labelmoments and the module keep choose the table for these samples and
    // the hash table for the widened ones, and list the same labels either way.
    for (const bool wide : {false, true}) {
      LabelRecords records(unitX, unitY);
      if (wide)
        records.Add(Widen(image));
      else
        records.Add(image);
      listed.clear();
      records.ForEachAscending([&](std::uint64_t label, const LabelSums& s) {
        listed.push_back(wide ? label : kHigh + label);
        EXPECT_TRUE(SameBits(s, literal[wide ? label - kHigh : label])) << "trial " << trial;
      });
      ASSERT_EQ(listed, occurring) << "trial " << trial << (wide ? " wide" : " table");
    }
  }
}

TEST(LabelPassesAgreeWithLiteral, HullChains) {
  Random random{std::mt19937(32)};
  std::vector<std::uint8_t> selected(65536);
  for (int trial = 0; trial < 1500; ++trial) {
    const TestImage image = RandomImage(random);
    // Nothing, everything, or each label that occurs with even odds.
    const unsigned choice = random() % 8;
    std::fill(selected.begin(), selected.end(), choice == 1 ? 1 : 0);
    if (choice > 1)
      for (std::uint16_t label : image.samples) selected[label] = random() % 2 == 0;
    const Hull fast = BuildHull(image, selected);
    const Hull literal = literal::BuildHull(image, selected);
    ASSERT_EQ(HullVertices(fast), HullVertices(literal)) << "trial " << trial;
    EXPECT_EQ(fast.left.last, literal.left.last);
    EXPECT_EQ(fast.right.last, literal.right.last);

    if (image.bitsPerSample <= 8) {
      ASSERT_EQ(HullVertices(BuildHull(Narrow(image), selected)), HullVertices(literal))
          << "trial " << trial << ", 8-bit samples";
    }

    // The same selection as ranges of the widened labels: none, one or many.
    std::vector<ValueRange> ranges;
    for (std::uint64_t label = 0; label < selected.size(); ++label) {
      if (!selected[label]) continue;
      if (!ranges.empty() && ranges.back().to + 1 == kHigh + label)
        ranges.back().to = kHigh + label;
      else
        ranges.push_back({kHigh + label, kHigh + label});
    }
    ASSERT_EQ(HullVertices(BuildHull(Widen(image), std::span<const ValueRange>(ranges))),
              HullVertices(literal))
        << "trial " << trial << ", " << ranges.size() << " ranges";
  }
}

// Every label's hull from the one pass, in label order, against the literal hull of that label
// alone; the wide samples give the same hulls under their own labels.
TEST(LabelPassesAgreeWithLiteral, AllHullsInOnePass) {
  Random random{std::mt19937(33)};
  std::vector<std::uint8_t> selected(65536);
  for (int trial = 0; trial < 400; ++trial) {
    const TestImage image = RandomImage(random);
    const std::vector<LabelHull> hulls = BuildHulls(image);
    std::vector<std::uint64_t> labels(image.samples.begin(), image.samples.end());
    std::sort(labels.begin(), labels.end());
    labels.erase(std::unique(labels.begin(), labels.end()), labels.end());
    ASSERT_EQ(hulls.size(), labels.size()) << "trial " << trial;
    const std::vector<LabelHull> wide = BuildHulls(Widen(image));
    ASSERT_EQ(wide.size(), labels.size()) << "trial " << trial;
    // A literal pass per label costs the whole image: the first labels and the last.
    for (std::size_t k = 0; k < labels.size();
         k = k == 10 && labels.size() > 20 ? labels.size() - 10 : k + 1) {
      ASSERT_EQ(hulls[k].label, labels[k]);
      std::fill(selected.begin(), selected.end(), 0);
      selected[labels[k]] = 1;
      const auto literal = HullVertices(literal::BuildHull(image, selected));
      ASSERT_EQ(HullVertices(hulls[k].hull), literal)
          << "trial " << trial << ", label " << labels[k];
      ASSERT_EQ(wide[k].label, kHigh + labels[k]);
      ASSERT_EQ(HullVertices(wide[k].hull), literal) << "trial " << trial << ", wide";
    }
  }
}

// The image cut into bands of random heights from the top, as ReadImageRows hands a file over.
template <class Sample>
std::vector<LabelRowBand<Sample>> Bands(const TestGrid<Sample>& image, Random& random) {
  std::vector<LabelRowBand<Sample>> bands;
  for (std::int32_t first = 0; first < image.height;) {
    const std::int32_t rows =
        std::min<std::int32_t>(image.height - first, 1 + static_cast<std::int32_t>(random() % 7));
    bands.push_back({first, image.width, rows, image.bitsPerSample, image.height,
                     image.samples.data() +
                         static_cast<std::size_t>(first) * static_cast<std::size_t>(image.width)});
    first += rows;
  }
  return bands;
}

// Band by band, the sums (y carried from band to band, with units whose sums round) and the
// outline are bit for bit those of the literal passes over the whole image.
TEST(LabelPassesAgreeWithLiteral, BandByBand) {
  static SumTable banded, literal;
  Random random{std::mt19937(33)};
  std::vector<std::uint8_t> selected(65536);
  for (int trial = 0; trial < 400; ++trial) {
    const TestImage image = RandomImage(random);
    const double unitX = 0.1, unitY = random() % 2 == 0 ? 0.3 : 7.3;
    literal::AccumulateLabelSums(image, unitX, unitY, literal);
    const std::size_t used = std::size_t{1} << image.bitsPerSample;

    ClearLabelSums(banded, image.bitsPerSample);
    LabelSumsOfBands pass(unitX, unitY);
    for (const auto& band : Bands(image, random)) pass.Add(band, banded);
    for (std::size_t label = 0; label < used; ++label)
      ASSERT_TRUE(SameBits(banded[label], literal[label]))
          << "trial " << trial << " label " << label;

    const TestGrid<std::uint64_t> wide = Widen(image);
    LabelSumMap hashed;
    LabelSumsOfBands widePass(unitX, unitY);
    for (const auto& band : Bands(wide, random)) widePass.Add(band, hashed);
    hashed.ForEachAscending([&](std::uint64_t label, const LabelSums& s) {
      EXPECT_TRUE(SameBits(s, literal[label - kHigh])) << "trial " << trial << " label " << label;
    });

    std::fill(selected.begin(), selected.end(), 0);
    for (std::uint16_t label : image.samples) selected[label] = random() % 2 == 0;
    const Hull whole = literal::BuildHull(image, selected);
    HullBuilder builder(static_cast<std::size_t>(image.height));
    for (const auto& band : Bands(image, random))
      builder.AddRows(band, band.first, std::span<const std::uint8_t>(selected));
    ASSERT_EQ(HullVertices(builder.hull()), HullVertices(whole)) << "trial " << trial;

    const std::uint64_t from = kHigh + random() % used;
    const std::vector<ValueRange> ranges{{from, from + random() % 4}};
    for (std::size_t label = 0; label < used; ++label)
      selected[label] = kHigh + label >= ranges[0].from && kHigh + label <= ranges[0].to;
    HullBuilder wideBuilder(static_cast<std::size_t>(image.height));
    for (const auto& band : Bands(wide, random))
      wideBuilder.AddRows(band, band.first, std::span<const ValueRange>(ranges));
    ASSERT_EQ(HullVertices(wideBuilder.hull()), HullVertices(literal::BuildHull(image, selected)))
        << "trial " << trial << ", ranges";
  }
}

// An image of the labels (a multiple of 20 of them), 60 to a row: each label in a run of two
// pixels, then all of them again one pixel each in another order, so that found labels are looked
// up as well as new ones.
template <class Sample>
TestGrid<Sample> ImageOfLabels(const std::vector<std::uint64_t>& labels) {
  TestGrid<Sample> image{
      60, static_cast<std::int32_t>(labels.size() / 20), 8 * static_cast<int>(sizeof(Sample)), {}};
  for (const std::uint64_t label : labels)
    image.samples.insert(image.samples.end(), 2, static_cast<Sample>(label));
  for (std::size_t k = 0; k < labels.size(); ++k)
    image.samples.push_back(static_cast<Sample>(labels[(k * 7919) % labels.size()]));
  return image;
}

template <class Sample>
LabelSumMap SumsOfLabels(const std::vector<std::uint64_t>& labels) {
  LabelSumMap sums;
  AccumulateLabelSums(ImageOfLabels<Sample>(labels), 0.1, 0.3, sums);
  return sums;
}

// Labels chosen to fall in one run of the Fibonacci hash's slots (where each new label would walk
// the run of those before it: about count²/2 slots) are placed as random ones would be: looking
// every label up steps past fewer slots than there are labels. Each is listed once, in order, with
// its pixels. The probes are counted, not timed; bench/ times them.
TEST(LabelSumMap, LabelsChosenToCollideTakeFewProbes) {
  constexpr std::size_t kCount = 5000;
  for (const bool wide : {false, true}) {
    const std::vector<std::uint64_t> labels = CollidingLabels(kCount, wide);
    // The fixture collides: linear probing by the Fibonacci hash alone, in a table as large as the
    // map's, walks runs of thousands.
    constexpr unsigned kSlotBits = 14;
    std::vector<bool> taken(std::size_t{1} << kSlotBits);
    std::size_t walked = 0;
    for (const std::uint64_t label : labels) {
      std::size_t slot = (label * LabelSumMap::kFibonacci) >> (64 - kSlotBits);
      for (; taken[slot]; slot = (slot + 1) % taken.size()) ++walked;
      taken[slot] = true;
    }
    ASSERT_GT(walked, kCount * kCount / 4) << (wide ? "64-bit" : "32-bit");

    const LabelSumMap sums =
        wide ? SumsOfLabels<std::uint64_t>(labels) : SumsOfLabels<std::uint32_t>(labels);
    EXPECT_TRUE(sums.keyed());
    EXPECT_LT(sums.Displacement(), kCount) << (wide ? "64-bit" : "32-bit");
    std::vector<std::uint64_t> listed;
    sums.ForEachAscending([&](std::uint64_t label, const LabelSums& s) {
      listed.push_back(label);
      EXPECT_EQ(s.n, 3u);
    });
    EXPECT_EQ(listed, labels);
  }
}

// The labels of real images keep the Fibonacci hash, whose single multiplication spreads them
// evenly: consecutive labels, and the bench's multiples of a 32-bit step.
TEST(LabelSumMap, EvenlySpreadLabelsKeepTheFirstHash) {
  std::vector<std::uint64_t> consecutive(100000), steps(100000);
  for (std::uint64_t k = 0; k < consecutive.size(); ++k) {
    consecutive[k] = k + 1;
    steps[k] = static_cast<std::uint32_t>((k + 1) * 0x9E3779B1u);
  }
  std::sort(steps.begin(), steps.end());
  for (const auto* labels : {&consecutive, &steps}) {
    const LabelSumMap sums = SumsOfLabels<std::uint32_t>(*labels);
    EXPECT_FALSE(sums.keyed());
    EXPECT_EQ(sums.size(), labels->size());
    EXPECT_LT(sums.Displacement(), labels->size() / 2);
  }
}

}  // namespace

}  // namespace shapemeasure
