// In-process tests of the label-image reader on byte-exact files: every check and its message in
// order, the tag lookup rules, the sample layouts, and the three strip decoders with their
// warnings.
#include "image/rif.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "support/run_tool.hpp"
#include "support/tiff_builder.hpp"

namespace shapemeasure {

namespace {

constexpr ImageRequest kPixels{.size = true, .bitsPerSample = true, .pixels = true};
constexpr ImageRequest kHull{.size = true, .pixels = true};
constexpr ImageRequest kDescription{.description = true};

using Samples = LabelImage::Samples;

std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

// What a reading said, with each line's "<path> : " checked and removed: warnings end in
// " (warning).", a failure is the last line.
struct Outcome {
  bool ok = false;
  std::string log;
  LabelImage image;
};

Outcome Read(const std::string& file, const ImageRequest& request = kPixels) {
  TempFile temp(file);
  const std::string prefix = temp.path() + " : ";
  Outcome outcome;
  const auto note = [&](std::string_view line) {
    EXPECT_TRUE(line.starts_with(prefix)) << line;
    EXPECT_TRUE(line.ends_with("\n")) << line;
    if (line.starts_with(prefix)) outcome.log += line.substr(prefix.size());
  };
  auto result = ReadImageFile(temp.path(), request, note);
  outcome.ok = result.ok();
  if (result.ok()) {
    outcome.image = std::move(result).value();
  } else {
    note(result.failure().message());
  }
  return outcome;
}

// The same reading through ReadImageRows, its bands collected into the image's sample vectors.
// events holds the log with a line "rows <first>+<height>" where each band arrived; every band
// must carry the image's shape and start where the one before ended.
struct RowsOutcome : Outcome {
  std::string events;
};

RowsOutcome ReadRows(const std::string& file, const ImageRequest& request = kPixels) {
  TempFile temp(file);
  const std::string prefix = temp.path() + " : ";
  RowsOutcome outcome;
  const auto note = [&](std::string_view line) {
    if (!line.starts_with(prefix)) return ADD_FAILURE() << line;
    outcome.log += line.substr(prefix.size());
    outcome.events += line.substr(prefix.size());
  };
  std::int32_t next = 0;
  const auto visit = [&]<class Sample>(const LabelRowBand<Sample>& rows) {
    EXPECT_TRUE(request.pixels);
    EXPECT_EQ(rows.first, next);
    EXPECT_GT(rows.height, 0);
    EXPECT_LE(rows.first + rows.height, rows.imageHeight);
    EXPECT_EQ(rows.bitsPerSample <= 16, sizeof(Sample) == 2);
    next = rows.first + rows.height;
    outcome.events +=
        "rows " + std::to_string(rows.first) + "+" + std::to_string(rows.height) + "\n";
    LabelImage& image = outcome.image;
    image.width = rows.width;
    image.height = rows.imageHeight;
    image.bitsPerSample = rows.bitsPerSample;
    for (std::int32_t i = 0; i < rows.height; ++i) {
      const auto row = rows.Row(i);
      if constexpr (sizeof(Sample) == 2)
        image.samples.insert(image.samples.end(), row.begin(), row.end());
      else if constexpr (sizeof(Sample) == 4)
        image.samples32.insert(image.samples32.end(), row.begin(), row.end());
      else
        image.samples64.insert(image.samples64.end(), row.begin(), row.end());
    }
  };
  auto result = ReadImageRows(temp.path(), request, visit, note);
  outcome.ok = result.ok();
  if (!result.ok()) {
    note(result.failure().message());
    return outcome;
  }
  const LabelImage& read = result.value();
  EXPECT_TRUE(read.samples.empty() && read.samples32.empty() && read.samples64.empty());
  if (request.pixels) {
    EXPECT_EQ(next, read.height) << "every row was visited";
    EXPECT_EQ(outcome.image.width, read.width);
  }
  outcome.image.width = read.width;
  outcome.image.height = read.height;
  outcome.image.bitsPerSample = read.bitsPerSample;
  outcome.image.description = read.description;
  return outcome;
}

// --- Fixtures -----------------------------------------------------------------------------------

// Two rows of two 8-bit samples, one uncompressed strip.
TiffBuilder Small() { return StripImage(2, 2, 8, {Bytes({1, 2, 3, 4})}); }

// The file with the strip appended at its very end, StripOffsets (a single LONG) pointing there.
std::string AtEnd(TiffBuilder tiff, const std::string& strip) {
  tiff.Long(273, static_cast<std::uint32_t>(tiff.Build().size()));
  return tiff.Build() + strip;
}

std::string Reverse(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    unsigned v = static_cast<unsigned char>(c), r = 0;
    for (int bit = 0; bit < 8; ++bit)
      if (v & (1u << bit)) r |= 0x80u >> bit;
    out += static_cast<char>(r);
  }
  return out;
}

// 9-bit codes 256 65 66 258 260 257: A B A B A B A, 260 being the code under definition.
std::string Abababa() {
  return LzwCodes().Put(256).Put(65).Put(66).Put(258).Put(260).Put(257).Bytes();
}
const Samples kAbababa{65, 66, 65, 66, 65, 66, 65};

// A clear code and n literal codes 0, 1, 2, ... (modulo 256), each after the first defining a code.
LzwCodes Literals(int n) {
  LzwCodes codes;
  codes.Put(256);
  for (int i = 0; i < n; ++i) codes.Put(static_cast<std::uint32_t>(i % 256));
  return codes;
}

Samples Counting(int n) {
  Samples s;
  for (int i = 0; i < n; ++i) s.push_back(static_cast<std::uint16_t>(i % 256));
  return s;
}

std::string Repeat(int count, int byte) {
  return std::string(static_cast<std::size_t>(count), static_cast<char>(byte));
}

// --- One table for every byte-exact case ---------------------------------------------------------

struct Case {
  std::string name;
  std::string file;
  std::string log;       // messages without the path prefix, in order
  Samples samples = {};  // checked when the reading succeeds
  ImageRequest request = kPixels;
  std::vector<std::uint64_t> wide = {};  // the 32- or 64-bit samples, checked likewise
};

// The image's 32- or 64-bit samples, widened to 64 bits.
std::vector<std::uint64_t> WideSamples(const LabelImage& image) {
  std::vector<std::uint64_t> wide(image.samples32.begin(), image.samples32.end());
  wide.insert(wide.end(), image.samples64.begin(), image.samples64.end());
  return wide;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string CaseName(const testing::TestParamInfo<Case>& param) { return param.param.name; }

class ByteExactFiles : public testing::TestWithParam<Case> {};

TEST_P(ByteExactFiles, GiveExactlyTheseMessagesAndSamples) {
  const Case& c = GetParam();
  const Outcome outcome = Read(c.file, c.request);
  EXPECT_EQ(outcome.log, c.log);
  const bool fatal = !c.log.empty() && !c.log.ends_with("(warning).\n");
  EXPECT_EQ(outcome.ok, !fatal);
  if (outcome.ok && c.request.pixels) {
    EXPECT_EQ(outcome.image.samples, c.samples);
    EXPECT_EQ(WideSamples(outcome.image), c.wide);
  }
  // Read a band at a time, the file gives the same messages in the same order and the same rows.
  const RowsOutcome rows = ReadRows(c.file, c.request);
  EXPECT_EQ(rows.log, c.log);
  EXPECT_EQ(rows.ok, outcome.ok);
  if (rows.ok) {
    EXPECT_EQ(rows.image.width, outcome.image.width);
    EXPECT_EQ(rows.image.height, outcome.image.height);
    EXPECT_EQ(rows.image.bitsPerSample, outcome.image.bitsPerSample);
    EXPECT_EQ(rows.image.description, outcome.image.description);
    EXPECT_EQ(rows.image.samples, outcome.image.samples);
    EXPECT_EQ(WideSamples(rows.image), WideSamples(outcome.image));
  }
}

std::vector<Case> HeaderAndTagCases() {
  const TiffBuilder le;
  std::vector<Case> cases{
      {"EmptyFile", "", "unexpected end of file.\n"},
      {"OnlyTheLetterI", "I", "unexpected end of file.\n"},
      {"MixedMarkIM", "IM*", "bad magic number.\n"},
      {"MixedMarkMI", "MI*", "bad magic number.\n"},
      {"OtherFirstByte", "XX*", "bad magic number.\n"},
      {"LittleEndianMarkBigEndian42", Bytes({'I', 'I', 0, 42, 8, 0, 0, 0}), "bad magic number.\n"},
      {"BigEndianMarkLittleEndian42", Bytes({'M', 'M', 42, 0, 0, 0, 0, 8}), "bad magic number.\n"},
      {"HeaderCutInOffset", Bytes({'I', 'I', 42, 0, 8, 0}), "unexpected end of file.\n"},
      {"ZeroDirectoryOffset", Bytes({'I', 'I', 42, 0, 0, 0, 0, 0}), "no image file directory.\n"},
      {"DirectoryPastTheEnd", Bytes({'M', 'M', 0, 42, 0xFF, 0xFF, 0xFF, 0xFF}),
       "unexpected end of file.\n"},
      // Nothing asked: the header alone is read, so a missing directory goes unnoticed.
      {"NothingAskedReadsOnlyTheHeader",
       Bytes({'I', 'I', 42, 0, 8, 0, 0, 0}),
       "",
       {},
       ImageRequest{}},
      {"DirectoryWithoutEntries", le.Build(), "missing image size.\n"},
      {"EntriesCutShort", Small().Build().substr(0, 30), "unexpected end of file.\n"},
      {"WidthZero", Small().Long(256, 0).Build(), "missing image size.\n"},
      {"HeightMissing", Small().Remove(257).Build(), "missing image size.\n"},
      {"WidthAsTwoShorts", Small().Shorts(256, {2, 2}).Build(), "missing image size.\n"},
      {"WidthAsAscii", Small().Ascii(256, "2").Build(), "missing image size.\n"},
      {"Width2To31", Small().Long(256, 0x80000000u).Build(), "too large image size.\n"},
      {"Height2To32Minus1", Small().Long(257, 0xFFFFFFFFu).Build(), "too large image size.\n"},
      // The height is looked up and found missing before either size is judged too large.
      {"HugeWidthMissingHeight", Small().Long(256, 0x80000000u).Remove(257).Build(),
       "missing image size.\n"},
      {"BitsZero", Small().Short(258, 0).Build(), "bad bits per sample.\n"},
      {"Bits17", Small().Short(258, 17).Build(), "bad bits per sample.\n"},
      {"HullRequestStillChecksBits",
       Small().Short(258, 17).Build(),
       "bad bits per sample.\n",
       {},
       kHull},
      {"BitsOnlyRequestSkipsTheSize",
       Small().Remove(256).Build(),
       "",
       {},
       ImageRequest{.bitsPerSample = true}},
      {"DescriptionOnlySkipsSizeAndBits",
       Small().Remove(256).Short(258, 32).Ascii(270, "x").Build(),
       "",
       {},
       kDescription},
      {"DescriptionPastTheEnd",
       Small().Raw(270, 2, 100, 0x10000).Build(),
       "missing image description.\n",
       {},
       kDescription},
      {"DescriptionCountReadButNotAskedFor",
       Small().Raw(270, 2, 100, 0x10000).Build(),
       "",
       {1, 2, 3, 4}},
      {"CompressionUnknown", Small().Short(259, 2).Build(), "unknown image compression method.\n"},
      // A Compression stored as LONG is unusable, so the strip is read uncompressed.
      {"CompressionAsLongIsIgnored", Small().Long(259, 5).Build(), "", {1, 2, 3, 4}},
      {"PhotometricMissing", Small().Remove(262).Build(), "bad photometric interpretation.\n"},
      {"Photometric2", Small().Short(262, 2).Build(), "bad photometric interpretation.\n"},
      {"Photometric0AsStored", Small().Short(262, 0).Build(), "", {1, 2, 3, 4}},
      {"Photometric3AsStored", Small().Short(262, 3).Build(), "", {1, 2, 3, 4}},
      {"Photometric4", Small().Short(262, 4).Build(), "", {1, 2, 3, 4}},
      {"FillOrder0", Small().Short(266, 0).Build(), "unknown fill order.\n"},
      {"SamplesPerPixel3", Small().Short(277, 3).Build(), "bad samples per pixel.\n"},
      {"RowsPerStripZero", Small().Long(278, 0).Build(), "bad rows per strip.\n"},
      {"RowsPerStripAllOnes", Small().Long(278, 0xFFFFFFFFu).Build(), "", {1, 2, 3, 4}},
      {"RowsPerStripShortAboveHeight", Small().Short(278, 9).Build(), "", {1, 2, 3, 4}},
      {"PlanarConfiguration2", Small().Short(284, 2).Build(), "bad planar configuration.\n"},
      {"Predictor3", Small().Short(317, 3).Build(), "unknown differencing predictor.\n"},
      {"FirstFailingCheckDecides",
       Small().Short(259, 2).Remove(262).Short(266, 3).Short(277, 2).Long(278, 0).Build(),
       "unknown image compression method.\n"},
      {"StripOffsetsAscii", Small().Ascii(273, "ab").Build(), "missing strip offset.\n"},
      {"BothStripTablesMissing", Small().Remove(273).Remove(279).Build(),
       "missing strip offset.\n"},
      {"StripOffsetsOneTooMany", Small().Longs(273, {8, 8}).Build(),
       "bad number of strip offset.\n"},
      {"StripByteCountsMissing", Small().Remove(279).Build(), "missing strip bytes count.\n"},
      {"StripByteCountsOneTooFew", Small().Long(278, 1).Longs(273, {8, 10}).Long(279, 2).Build(),
       "bad number of strip bytes count.\n"},
      {"StripTablePastTheEnd", Small().Long(278, 1).Raw(273, 4, 2, 0x10000).Build(),
       "unexpected end of file.\n"},
      {"StripDataPastTheEnd", Small().Long(273, 0x10000).Build(), "unexpected end of file.\n"},
  };

  // Every pixel tag bad, then made good one at a time in the order of the checks: each time the
  // next check decides, and the strip tables come only after all of them.
  // (FirstFailingCheckDecides above is the first step.)
  const struct {
    std::function<void(TiffBuilder&)> spoil;
    const char* message;
  } kPixelChecks[] = {
      {[](TiffBuilder& t) { t.Short(259, 2); }, "unknown image compression method.\n"},
      {[](TiffBuilder& t) { t.Remove(262); }, "bad photometric interpretation.\n"},
      {[](TiffBuilder& t) { t.Short(266, 3); }, "unknown fill order.\n"},
      {[](TiffBuilder& t) { t.Short(277, 2); }, "bad samples per pixel.\n"},
      {[](TiffBuilder& t) { t.Long(278, 0); }, "bad rows per strip.\n"},
      {[](TiffBuilder& t) { t.Short(284, 2); }, "bad planar configuration.\n"},
      {[](TiffBuilder& t) { t.Short(317, 3); }, "unknown differencing predictor.\n"},
      {[](TiffBuilder& t) { t.Remove(273); }, "missing strip offset.\n"},
  };
  for (std::size_t good = 1; good < std::size(kPixelChecks); ++good) {
    TiffBuilder tiff = Small();
    for (std::size_t k = good; k < std::size(kPixelChecks); ++k) kPixelChecks[k].spoil(tiff);
    cases.push_back(
        {"PixelChecksInOrder" + std::to_string(good), tiff.Build(), kPixelChecks[good].message});
  }

  // Tags in descending order are found; of two ImageWidth entries the first counts.
  TiffBuilder descending;
  const std::uint32_t at = descending.Data(Bytes({7, 8}));
  descending.Long(279, 2)
      .Long(273, at)
      .Short(262, 1)
      .Short(258, 8)
      .Long(257, 1)
      .Short(256, 2)
      .AppendShort(256, 1);
  cases.push_back({"DescendingTagsFirstDuplicateWins", descending.Build(), "", {7, 8}});

  // BitsPerSample with three values, or stored as LONG, is unusable: 1 bit per sample.
  cases.push_back({"BitsAsThreeShortsMeansOne",
                   StripImage(8, 1, 8, {Bytes({0xA5})}).Shorts(258, {8, 8, 8}).Build(),
                   "",
                   {1, 0, 1, 0, 0, 1, 0, 1}});
  cases.push_back({"BitsAsLongMeansOne",
                   StripImage(8, 1, 8, {Bytes({0x81})}).Long(258, 8).Build(),
                   "",
                   {1, 0, 0, 0, 0, 0, 0, 1}});
  cases.push_back({"BitsMissingMeansOne",
                   StripImage(2, 1, 8, {Bytes({0x40})}).Remove(258).Build(),
                   "",
                   {0, 1}});
  cases.push_back(
      {"WidthAsShort", StripImage(2, 1, 8, {Bytes({5, 6})}).Short(256, 2).Build(), "", {5, 6}});

  // Strip tables in the entry's value field or at an offset, by type and count.
  for (const std::uint32_t rows : {1u, 2u, 3u}) {
    for (const bool isShort : {false, true}) {
      std::vector<std::string> strips;
      Samples samples;
      for (std::uint32_t r = 0; r < rows; ++r) {
        strips.push_back(Bytes({static_cast<int>(10 + r)}));
        samples.push_back(static_cast<std::uint16_t>(10 + r));
      }
      TiffBuilder tiff = StripImage(1, rows, 8, strips, 1, 1);
      std::vector<std::uint32_t> offsets, counts(rows, 1);
      for (std::uint32_t r = 0; r < rows; ++r) offsets.push_back(8 + r);
      if (isShort) tiff.Shorts(273, offsets).Shorts(279, counts);
      cases.push_back(
          {std::string(isShort ? "Short" : "Long") + "StripTablesOf" + std::to_string(rows),
           tiff.Build(), "", samples});
    }
  }
  return cases;
}

std::vector<Case> SampleLayoutCases() {
  return {
      // 4 bits: the last half byte of each row is dropped and the next row starts on a byte.
      {"FourBitsTwoRows",
       StripImage(3, 2, 4, {Bytes({0xAB, 0xCD, 0xEF, 0x01})}).Build(),
       "",
       {10, 11, 12, 14, 15, 0}},
      {"TwelveBits",
       StripImage(3, 1, 12, {Bytes({0x12, 0x34, 0x56, 0x78, 0x9A})}).Build(),
       "",
       {291, 1110, 1929}},
      {"OneBit",
       StripImage(10, 1, 1, {Bytes({0xB3, 0x40})}).Build(),
       "",
       {1, 0, 1, 1, 0, 0, 1, 1, 0, 1}},
      {"ThreeBitsAcrossBytes", StripImage(3, 1, 3, {Bytes({0xF5, 0x80})}).Build(), "", {7, 5, 3}},
      {"FifteenBits",
       StripImage(2, 1, 15, {Bytes({0xFF, 0xFE, 0x00, 0x06})}).Build(),
       "",
       {32767, 1}},
      {"SixteenBitsBigEndian",
       StripImage(1, 1, 16, {Bytes({1, 2})}, 1, 0, true).Build(),
       "",
       {258}},
      {"SixteenBitsLittleEndian", StripImage(1, 1, 16, {Bytes({1, 2})}).Build(), "", {513}},
      {"PredictorEightBits",
       StripImage(3, 1, 8, {Bytes({10, 1, 255})}).Short(317, 2).Build(),
       "",
       {10, 11, 10}},
      {"PredictorFourBitsWrapsAt16",
       StripImage(3, 2, 4, {Bytes({0xF3, 0x10, 0x12, 0x30})}).Short(317, 2).Build(),
       "",
       {15, 2, 3, 1, 3, 6}},
      {"PredictorSixteenBits",
       StripImage(2, 1, 16, {Bytes({0xFF, 0xFF, 2, 0})}).Short(317, 2).Build(),
       "",
       {65535, 1}},
      {"PredictorOneColumn",
       StripImage(1, 2, 8, {Bytes({200, 100})}).Short(317, 2).Build(),
       "",
       {200, 100}},
      {"FillOrder2Uncompressed",
       StripImage(2, 1, 8, {Bytes({0x01, 0x0B})}).Short(266, 2).Build(),
       "",
       {0x80, 0xD0}},
      {"FillOrder2PackBits",
       StripImage(3, 1, 8, {Reverse(Bytes({0xFE, 0x0B}))}, 32773).Short(266, 2).Build(),
       "",
       {0x0B, 0x0B, 0x0B}},
      {"FillOrder2Lzw", StripImage(7, 1, 8, {Reverse(Abababa())}, 5).Short(266, 2).Build(), "",
       kAbababa},
      {"FillOrder2SixteenBitsBigEndian",
       StripImage(1, 1, 16, {Bytes({0x80, 0x40})}, 1, 0, true).Short(266, 2).Build(),
       "",
       {258}},
  };
}

std::vector<Case> UncompressedStripCases() {
  return {
      {"OneByteMore",
       StripImage(2, 1, 8, {Bytes({1, 2, 3})}).Build(),
       "too many codes (warning).\n",
       {1, 2}},
      {"OneByteLess", StripImage(2, 1, 8, {Bytes({1})}).Build(), "too few codes.\n"},
      // Ten rows, four per strip: strips of rows 0-3, 4-7 and 8-9, each closed after its last row.
      {"TenRowsThreeStrips",
       StripImage(1, 10, 8, {Bytes({0, 1, 2, 3}), Bytes({4, 5, 6, 7}), Bytes({8, 9})}, 1, 4)
           .Build(),
       "",
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"WarningOfEachStripInOrder",
       StripImage(1, 10, 8, {Bytes({0, 1, 2, 3, 0}), Bytes({4, 5, 6, 7}), Bytes({8, 9, 0})}, 1, 4)
           .Build(),
       "too many codes (warning).\ntoo many codes (warning).\n",
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"WarningThenFailureInALaterStrip",
       StripImage(1, 10, 8, {Bytes({0, 1, 2, 3, 0}), Bytes({4, 5, 6, 7}), Bytes({8})}, 1, 4)
           .Build(),
       "too many codes (warning).\ntoo few codes.\n"},
      {"StripCutByEndOfFile", AtEnd(StripImage(2, 1, 8, {Bytes({1, 2})}), Bytes({1})),
       "unexpected end of file.\n"},
  };
}

std::vector<Case> PackBitsCases() {
  const auto packbits = [](std::uint32_t width, std::uint32_t height, const std::string& strip) {
    return StripImage(width, height, 8, {strip}, 32773).Build();
  };
  return {
      {"Header128IsSkipped", packbits(3, 1, Bytes({0x80, 0x02, 1, 2, 3})), "", {1, 2, 3}},
      {"Header0CopiesOneByte", packbits(1, 1, Bytes({0x00, 9})), "", {9}},
      {"Header127Copies128Bytes", packbits(128, 1, Bytes({0x7F}) + Repeat(128, 4)), "",
       Samples(128, 4)},
      {"Header255RepeatsTwice", packbits(2, 1, Bytes({0xFF, 6})), "", {6, 6}},
      {"Header129Repeats128Times", packbits(128, 1, Bytes({0x81, 6})), "", Samples(128, 6)},
      {"RunContinuesIntoNextRows", packbits(2, 3, Bytes({0xFB, 7})), "", Samples(6, 7)},
      {"LiteralContinuesIntoNextRow", packbits(2, 2, Bytes({0x03, 1, 2, 3, 4})), "", {1, 2, 3, 4}},
      {"RunNotDeliveredToItsEnd",
       packbits(2, 1, Bytes({0xFD, 5})),
       "MPB too many data (warning).\n",
       {5, 5}},
      {"LiteralNotDeliveredToItsEnd",
       packbits(1, 1, Bytes({0x01, 5, 6})),
       "MPB too many data (warning).\n",
       {5}},
      {"BytesLeftAfterTheData",
       packbits(2, 1, Bytes({0x01, 1, 2, 0x80})),
       "MPB too many code (warning).\n",
       {1, 2}},
      {"TooFewCodesInLiteral", packbits(4, 1, Bytes({0x03, 1, 2})), "MPB too few codes.\n"},
      {"TooFewCodesForRepeatedByte", packbits(4, 1, Bytes({0xFD})), "MPB too few codes.\n"},
      {"OnlyNoOpHeaders", packbits(1, 1, Bytes({0x80, 0x80})), "MPB too few codes.\n"},
  };
}

std::vector<Case> LzwCases() {
  const auto lzw = [](std::uint32_t width, const std::string& strip) {
    return StripImage(width, 1, 8, {strip}, 5).Build();
  };
  std::vector<Case> cases{
      {"Abababa", lzw(7, Abababa()), "", kAbababa},
      {"AbababaWithoutClear", lzw(7, LzwCodes().Put(65).Put(66).Put(258).Put(260).Put(257).Bytes()),
       "", kAbababa},
      {"OneByteAfterTheEndCode", lzw(7, Abababa() + Bytes({0})), "LZW too many code (warning).\n",
       kAbababa},
      {"RowsEndInsideAString",
       lzw(6, Abababa()),
       "LZW too many data (warning).\n",
       {65, 66, 65, 66, 65, 66}},
      {"NoEndCode", lzw(7, LzwCodes().Put(256).Put(65).Put(66).Put(258).Put(260).Bytes()),
       "LZW missing end of code (warning).\n", kAbababa},
      {"ClearInsteadOfEndCode",
       lzw(7, LzwCodes().Put(256).Put(65).Put(66).Put(258).Put(260).Put(256).Bytes()),
       "LZW missing end of code (warning).\n", kAbababa},
      {"TooFewCodes", lzw(2, LzwCodes().Put(256).Put(65).Bytes()), "LZW too few codes.\n"},
      {"EndCodeWhileRowsNeedData", lzw(2, LzwCodes().Put(256).Put(65).Put(257).Bytes()),
       "LZW unexpected end of code.\n"},
      {"CodeAfterClearAbove255", lzw(1, LzwCodes().Put(256).Put(258).Bytes()),
       "LZW bad code after clear code.\n"},
      {"FirstCodeOfStripAbove255", lzw(1, LzwCodes().Put(300).Bytes()),
       "LZW bad code after clear code.\n"},
      // 65 66 67 68 define codes 258 to 260, so the next free code is 261.
      {"CodeAboveTheNextFreeCode",
       lzw(10, LzwCodes().Put(256).Put(65).Put(66).Put(67).Put(68).Put(262).Put(257).Bytes()),
       "LZW bad code.\n"},
      {"ClearResetsTheTable",
       lzw(5, LzwCodes().Put(65).Put(66).Put(256).Put(67).Put(258).Put(257).Bytes()),
       "",
       {65, 66, 67, 67, 67}},
      // The rows take six of the seven bytes; the file ends where the end code is looked for.
      {"FileEndsBeforeTheEndCode",
       AtEnd(StripImage(7, 1, 8, {Abababa()}, 5), Abababa().substr(0, 6)),
       "unexpected end of file.\n"},
  };

  // 254 codes after a clear define 258 to 510, so the width becomes 10 bits at once.
  cases.push_back(
      {"TenBitsAfterCode510", lzw(255, Literals(255).Put(257).Bytes()), "", Counting(255)});
  {
    LzwCodes codes = Literals(254);
    EXPECT_EQ(codes.Width(), 10);
    cases.push_back(
        {"EndCodeOfTheNewWidth", lzw(254, LzwCodes(codes).Put(257).Bytes()), "", Counting(254)});
    cases.push_back({"EndCodeOfThePreviousWidth",
                     lzw(254, LzwCodes(codes).PutWidth(257, 9).Bytes()), "", Counting(254)});
  }
  // A literal and 3838 codes fill the table up to code 4095; only a clear code may follow.
  const int full = 3839;
  cases.push_back({"FullTableThenClear",
                   lzw(full + 1, Literals(full).Put(256).Put(7).Put(257).Bytes()), "", [&] {
                     Samples s = Counting(full);
                     s.push_back(7);
                     return s;
                   }()});
  cases.push_back({"FullTableThenLiteral", lzw(full + 1, Literals(full).Put(7).Put(257).Bytes()),
                   "LZW missing clear code.\n"});
  cases.push_back({"FullTableThenEndCode", lzw(full + 1, Literals(full).Put(257).Bytes()),
                   "LZW unexpected end of code.\n"});
  // Each code is the one under definition, one byte longer than the one before, up to 3838 bytes
  // for code 4094; then the known code 4000 walks a prefix chain of 3744 bytes.
  {
    LzwCodes codes;
    codes.Put(256).Put(3);
    for (std::uint32_t code = 258; code <= 4094; ++code) codes.Put(code);
    codes.Put(4000);
    const std::size_t total = 1 + (3838 * 3839 / 2 - 1) + 3744;
    cases.push_back({"LongestChain", lzw(static_cast<std::uint32_t>(total), codes.Put(257).Bytes()),
                     "", Samples(total, 3)});
  }
  return cases;
}

std::vector<Case> DeflateCases() {
  const auto deflate = [](std::uint32_t width, std::uint32_t height,
                          const std::vector<std::string>& strips, std::uint32_t compression = 8,
                          std::uint32_t rowsPerStrip = 0) {
    return StripImage(width, height, 8, strips, compression, rowsPerStrip).Build();
  };
  const std::string stream = ZlibStored(Bytes({1, 2, 3, 4}));
  std::string badCheck = stream;
  badCheck.back() = static_cast<char>(badCheck.back() ^ 1);
  // A stored block whose length and its complement disagree.
  std::string badLength = stream;
  badLength[5] = 0;
  return {
      {"OneStrip", deflate(2, 2, {stream}), "", {1, 2, 3, 4}},
      {"OldCompressionNumber", deflate(2, 2, {stream}, 32946), "", {1, 2, 3, 4}},
      {"OneStreamPerStrip",
       deflate(2, 3, {ZlibStored(Bytes({1, 2, 3, 4})), ZlibStored(Bytes({5, 6}))}, 8, 2),
       "",
       {1, 2, 3, 4, 5, 6}},
      {"StreamOfSeveralBlocks", deflate(300, 300, {ZlibStored(Repeat(90000, 7))}), "",
       Samples(90000, 7)},
      // Bytes of the count that the stream leaves, read or missing from the file, warn as an
      // uncompressed, LZW or PackBits strip's do.
      {"BytesAfterTheStream",
       deflate(2, 2, {stream + Bytes({9, 9})}),
       "deflate too many code (warning).\n",
       {1, 2, 3, 4}},
      {"FillOrderReversesTheStream",
       StripImage(2, 2, 8, {Reverse(stream)}, 8).Short(266, 2).Build(),
       "",
       {1, 2, 3, 4}},
      {"HorizontalDifferencing",
       StripImage(3, 1, 8, {ZlibStored(Bytes({5, 1, 255}))}, 8).Short(317, 2).Build(),
       "",
       {5, 6, 5}},
      {"StreamLongerThanTheRows",
       deflate(2, 1, {stream}),
       "deflate too many data (warning).\n",
       {1, 2}},
      // One stored block far longer than the strip: cut at the strip's rows, not kept whole.
      {"LongBlockCutAtTheRows",
       deflate(3, 1, {ZlibStored(Repeat(60000, 5))}),
       "deflate too many data (warning).\n",
       {5, 5, 5}},
      {"CompressedMatches", deflate(37, 7, {ZlibRepeats('\x09', 1)}), "", Samples(259, 9)},
      {"StreamShorterThanTheRows", deflate(3, 2, {stream}), "bad deflate data.\n"},
      {"BadCheckSum", deflate(2, 2, {badCheck}), "bad deflate data.\n"},
      {"BadStoredLength", deflate(2, 2, {badLength}), "bad deflate data.\n"},
      {"NotAZlibStream", deflate(2, 2, {Bytes({1, 2, 3, 4})}), "bad deflate data.\n"},
      {"EmptyStrip", deflate(2, 2, {""}), "bad deflate data.\n"},
      {"SecondStripDamaged", deflate(2, 2, {ZlibStored(Bytes({1, 2})), badCheck}, 8, 1),
       "bad deflate data.\n"},
      {"StripCutByEndOfFile", AtEnd(StripImage(2, 2, 8, {stream}, 8), stream.substr(0, 8)),
       "unexpected end of file.\n"},
      {"CountPastTheEndAfterAWholeStream",
       AtEnd(StripImage(2, 2, 8, {stream + "xx"}, 8), stream),
       "deflate too many code (warning).\n",
       {1, 2, 3, 4}},
      // Data past the rows outranks bytes past the stream, as for the other compressions.
      {"StreamLongerThanTheRowsThenBytes",
       deflate(2, 1, {stream + Bytes({9})}),
       "deflate too many data (warning).\n",
       {1, 2}},
  };
}

// An image in tiles of the given size, one uncompressed tile after another, row by row.
TiffBuilder TiledImage(std::uint32_t width, std::uint32_t height, std::uint32_t bits,
                       std::uint32_t tileWidth, std::uint32_t tileLength,
                       const std::vector<std::string>& tiles) {
  TiffBuilder tiff = StripImage(width, height, bits, {}).Remove(273).Remove(279);
  std::vector<std::uint32_t> offsets, counts;
  for (const std::string& tile : tiles) {
    offsets.push_back(tiff.Data(tile));
    counts.push_back(static_cast<std::uint32_t>(tile.size()));
  }
  return tiff.Long(322, tileWidth).Long(323, tileLength).Longs(324, offsets).Longs(325, counts);
}

std::vector<Case> TileCases() {
  // 3 x 3 samples in 2 x 2 tiles: the right and bottom tiles are cut at the image's edges.
  const std::vector<std::string> quarters{Bytes({1, 2, 4, 5}), Bytes({3, 0, 6, 0}),
                                          Bytes({7, 8, 0, 0}), Bytes({9, 0, 0, 0})};
  const Samples nine{1, 2, 3, 4, 5, 6, 7, 8, 9};
  const auto quartered = [&] { return TiledImage(3, 3, 8, 2, 2, quarters); };
  // One sample in a tile of 4096 rows of `across` 8-bit samples (16-bit in memory): up to 2048
  // rows (16 MiB) it is read whole, padding included; beyond, only down to the image's last row,
  // its stream checked as a strip of that row's bytes would be.
  const auto lone = [](std::uint32_t across, std::uint32_t down, const std::string& tile,
                       std::uint32_t compression = 1) {
    return TiledImage(1, 1, 8, across, down, {tile}).Short(259, compression).Build();
  };
  const std::string row = Bytes({6}) + std::string(4095, '\0');
  const std::string first = Bytes({6});
  return {
      {"TileOf16MiBReadWhole", lone(4096, 2048, row), "too few codes.\n"},
      {"LargerTileReadDownToTheImage", lone(4096, 2049, row), "", {6}},
      {"LargerTileWarnsAsAStrip",
       lone(4096, 4096, row + first),
       "too many codes (warning).\n",
       {6}},
      {"LargerTileShortOfItsRow", lone(4096, 4096, first), "too few codes.\n"},
      {"LargerDeflateTileCutAtTheRow",
       lone(4096, 4096, ZlibRepeats('\x05', 40), 8),
       "deflate too many data (warning).\n",
       {5}},
      {"LargerPackBitsTileCutAtTheRow",
       lone(
           4096, 4096,
           [] {
             // One literal, then runs of 128 copies: the row ends inside a run.
             std::string runs = Bytes({0, 7});
             for (int i = 0; i < 40; ++i) runs += Bytes({0x81, 7});
             return runs;
           }(),
           32773),
       "MPB too many data (warning).\n",
       {7}},
      {"LargerLzwTileCutAtTheRow",
       lone(4096, 4096, LzwBombCodes().Bytes(), 5),
       "LZW too many data (warning).\n",
       {'A'}},
      {"CutAtTheEdges", quartered().Build(), "", nine},
      {"ShortTileSizes", quartered().Short(322, 2).Short(323, 2).Build(), "", nine},
      // Rows of 1-bit samples start on a byte boundary of the tile's rows, not the image's.
      {"TileLargerThanTheImage",
       TiledImage(3, 1, 1, 16, 2, {Bytes({0xA0, 0x00, 0xFF, 0xFF})}).Build(),
       "",
       {1, 0, 1}},
      {"PredictorWithinTileRows",
       TiledImage(3, 2, 8, 2, 2, {Bytes({5, 1, 7, 2}), Bytes({3, 9, 4, 9})}).Short(317, 2).Build(),
       "",
       {5, 6, 3, 7, 9, 4}},
      {"DeflateTile",
       TiledImage(1, 1, 8, 1, 1, {ZlibStored(Bytes({6}))}).Short(259, 8).Build(),
       "",
       {6}},
      {"EveryTileWarns",
       TiledImage(1, 2, 8, 1, 1, {Bytes({1, 9}), Bytes({2, 9})}).Build(),
       "too many codes (warning).\ntoo many codes (warning).\n",
       {1, 2}},
      {"TileDataShort", TiledImage(2, 1, 8, 2, 1, {Bytes({1})}).Build(), "too few codes.\n"},
      // Usable strip tables decide: the tile entries are not looked at.
      {"StripsWinOverTiles", Small().Long(322, 0).Long(324, 5).Build(), "", {1, 2, 3, 4}},
      {"TilesWithoutTileWidthAreNotSeen", quartered().Remove(322).Build(),
       "missing strip offset.\n"},
      {"TileWidthZero", quartered().Long(322, 0).Build(), "bad tile size.\n"},
      {"TileLengthMissing", quartered().Remove(323).Build(), "bad tile size.\n"},
      {"TileLengthAscii", quartered().Ascii(323, "2").Build(), "bad tile size.\n"},
      {"TileOffsetsMissing", quartered().Remove(324).Build(), "missing tile offset.\n"},
      {"TileOffsetsOneTooFew", quartered().Longs(324, {8, 8, 8}).Build(),
       "bad number of tile offset.\n"},
      {"TileByteCountsMissing", quartered().Remove(325).Build(), "missing tile bytes count.\n"},
      {"TileByteCountsOneTooMany", quartered().Longs(325, {4, 4, 4, 4, 4}).Build(),
       "bad number of tile bytes count.\n"},
      // The tile grid, not the image, counts the tiles: 3 x 3 in 2 x 3 tiles is 2 tiles.
      {"GridOfTilesCounts", quartered().Long(323, 3).Build(), "bad number of tile offset.\n"},
      {"FirstFailingTileCheckDecides", quartered().Long(322, 0).Remove(324).Remove(325).Build(),
       "bad tile size.\n"},
      // The image's memory is judged first, as it is for a file of strips that lacks its tables.
      {"ImageMemoryBeforeTileSize",
       quartered().Long(256, 0x7fffffff).Long(257, 0x7fffffff).Long(322, 0).Build(),
       "no allocatable memory for cell.\n"},
  };
}

// Two rows of two 8-bit samples, one uncompressed strip, in a BigTIFF file with LONG8 strip tables.
TiffBuilder BigSmall(bool bigEndian = false) {
  TiffBuilder tiff(bigEndian, true);
  const std::uint32_t strip = tiff.Data(Bytes({1, 2, 3, 4}));
  return tiff.Long(256, 2)
      .Long(257, 2)
      .Short(258, 8)
      .Short(259, 1)
      .Short(262, 1)
      .Long8s(273, {strip})
      .Long8s(279, {4});
}

std::vector<Case> BigTiffCases() {
  const Samples four{1, 2, 3, 4};
  const std::uint64_t k4GiB = std::uint64_t{1} << 32;
  // Header: byte order, 43, the offset size, a reserved 0, the first directory's 8-byte offset.
  const auto header = [](int offsetSize, int reserved, int directory) {
    return Bytes({'I', 'I', 43, 0, offsetSize, 0, reserved, 0, directory, 0, 0, 0, 0, 0, 0, 0});
  };
  TiffBuilder fourStrips(false, true);
  std::vector<std::uint32_t> offsets;
  for (int v = 1; v <= 4; ++v) offsets.push_back(fourStrips.Data(Bytes({v})));
  fourStrips.Long(256, 1).Long(257, 4).Short(258, 8).Short(259, 1).Short(262, 1).Long(278, 1);
  fourStrips.Shorts(273, offsets).Shorts(279, {1, 1, 1, 1});
  return {
      {"Long8Tables", BigSmall().Build(), "", four},
      {"BigEndian", BigSmall(true).Build(), "", four},
      {"LongTables", BigSmall().Long(273, 16).Long(279, 4).Build(), "", four},
      {"Long8Size", BigSmall().Long8s(256, {2}).Long8s(257, {2}).Build(), "", four},
      // Four SHORT values fill the 8-byte value field of their entry.
      {"FourShortsInTheEntry", fourStrips.Build(), "", four},
      {"Long8RowsPerStrip", BigSmall().Long8s(278, {k4GiB + 1}).Build(), "", four},
      {"WidthBeyond32Bits", BigSmall().Long8s(256, {k4GiB + 2}).Build(), "too large image size.\n"},
      {"StripOffsetBeyond4GiB", BigSmall().Long8s(273, {k4GiB + 16}).Build(),
       "unexpected end of file.\n"},
      {"ByteCountBeyond4GiB", BigSmall().Long8s(279, {k4GiB + 4}).Build(),
       "too many codes (warning).\n", four},
      {"StripTableOneTooMany", BigSmall().Long8s(273, {16, 16}).Build(),
       "bad number of strip offset.\n"},
      {"Tiles",
       BigSmall()
           .Remove(273)
           .Remove(279)
           .Long(322, 2)
           .Long(323, 2)
           .Long8s(324, {16})
           .Long8s(325, {4})
           .Build(),
       "", four},
      {"DescriptionOfEightBytesInTheEntry",
       BigSmall().Ascii(270, "label\0\0\0").Build(),
       "",
       {},
       kDescription},
      {"DescriptionPastTheEnd",
       BigSmall().Raw(270, 2, 100, 0x10000).Build(),
       "missing image description.\n",
       {},
       kDescription},
      {"OffsetSize4", header(4, 0, 16), "bad magic number.\n"},
      {"ReservedNotZero", header(8, 1, 16), "bad magic number.\n"},
      {"NoDirectory", header(8, 0, 0), "no image file directory.\n"},
      {"HeaderCut", header(8, 0, 16).substr(0, 12), "unexpected end of file.\n"},
      // The 8-byte integer types are BigTIFF's only: in a TIFF file the table is unusable.
      {"Long8InATiffFile", Small().Raw(273, TiffBuilder::kLong8, 1, 8).Build(),
       "missing strip offset.\n"},
  };
}

INSTANTIATE_TEST_SUITE_P(HeaderAndTags, ByteExactFiles, testing::ValuesIn(HeaderAndTagCases()),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(SampleLayouts, ByteExactFiles, testing::ValuesIn(SampleLayoutCases()),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(Uncompressed, ByteExactFiles, testing::ValuesIn(UncompressedStripCases()),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(PackBits, ByteExactFiles, testing::ValuesIn(PackBitsCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Lzw, ByteExactFiles, testing::ValuesIn(LzwCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Deflate, ByteExactFiles, testing::ValuesIn(DeflateCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Tiles, ByteExactFiles, testing::ValuesIn(TileCases()), CaseName);
// 32- and 64-bit samples: byte order, SampleFormat (read only at these widths), the differencing's
// wrap-around, and where their checks stand among the others.
std::vector<Case> WideSampleCases() {
  const TiffBuilder le, be(true);
  const auto words4 = [](const TiffBuilder& order, std::initializer_list<std::uint32_t> values) {
    std::string bytes;
    for (std::uint32_t v : values) bytes += order.Bytes4(v);
    return bytes;
  };
  const auto words8 = [](const TiffBuilder& order, std::initializer_list<std::uint64_t> values) {
    std::string bytes;
    for (std::uint64_t v : values) bytes += order.Bytes8(v);
    return bytes;
  };
  constexpr std::uint64_t kTop32 = 0xFFFFFFFF, kTop64 = ~std::uint64_t{0};
  const std::string twoWords = words4(le, {1, 0x12345678});
  const auto image32 = [&](std::uint32_t format) {
    return StripImage(2, 1, 32, {twoWords}).Short(339, format);
  };
  return {
      {"ThirtyTwoBitsLittleEndian",
       StripImage(2, 1, 32, {twoWords}).Build(),
       "",
       {},
       kPixels,
       {1, 0x12345678}},
      {"ThirtyTwoBitsBigEndian",
       StripImage(2, 1, 32, {words4(be, {70000, kTop32})}, 1, 0, true).Build(),
       "",
       {},
       kPixels,
       {70000, kTop32}},
      {"SixtyFourBitsLittleEndian",
       StripImage(1, 2, 64, {words8(le, {kTop64 - 1, std::uint64_t{1} << 40})}).Build(),
       "",
       {},
       kPixels,
       {kTop64 - 1, std::uint64_t{1} << 40}},
      {"SixtyFourBitsBigEndian",
       StripImage(2, 1, 64, {words8(be, {kTop64, 65536})}, 1, 0, true).Build(),
       "",
       {},
       kPixels,
       {kTop64, 65536}},
      // Signed samples are their bit pattern: -1 is the largest label.
      {"SignedMinusOneIs2To32Less1",
       StripImage(1, 1, 32, {words4(le, {kTop32})}).Short(339, 2).Build(),
       "",
       {},
       kPixels,
       {kTop32}},
      {"SignedMinusOneIs2To64Less1",
       StripImage(1, 1, 64, {words8(be, {kTop64})}, 1, 0, true).Short(339, 2).Build(),
       "",
       {},
       kPixels,
       {kTop64}},
      {"UnsignedFormat", image32(1).Build(), "", {}, kPixels, {1, 0x12345678}},
      {"FormatAsLongMeansUnsigned",
       StripImage(2, 1, 32, {twoWords}).Long(339, 3).Build(),
       "",
       {},
       kPixels,
       {1, 0x12345678}},
      {"FloatingPoint", image32(3).Build(), "floating-point samples are not labels.\n"},
      {"FloatingPointSixtyFour", StripImage(1, 1, 64, {words8(le, {0})}).Short(339, 3).Build(),
       "floating-point samples are not labels.\n"},
      {"FormatVoid", image32(4).Build(), "unknown sample format.\n"},
      {"FormatComplexInteger", image32(5).Build(), "unknown sample format.\n"},
      {"FormatComplexFloat", image32(6).Build(), "unknown sample format.\n"},
      {"FormatZero", image32(0).Build(), "unknown sample format.\n"},
      // The format is part of the sample's width: asked with the bits, before every pixel tag.
      {"FormatBeforeCompression", image32(3).Short(259, 99).Build(),
       "floating-point samples are not labels.\n"},
      {"FormatWithTheBitsAlone",
       image32(5).Build(),
       "unknown sample format.\n",
       {},
       ImageRequest{.bitsPerSample = true}},
      {"FormatNotAskedWithoutTheBits", image32(3).Build(), "", {}, kDescription},
      // Up to 16 bits the format is never looked at.
      {"NarrowIgnoresFloatingPoint", Small().Short(339, 3).Build(), "", {1, 2, 3, 4}},
      {"NarrowIgnoresComplex",
       StripImage(1, 1, 16, {Bytes({1, 2})}).Short(339, 5).Build(),
       "",
       {513}},
      // Horizontal differencing adds at the sample's width and wraps around.
      {"PredictorWrapsAt2To32",
       StripImage(3, 1, 32, {words4(le, {kTop32, 2, kTop32})}).Short(317, 2).Build(),
       "",
       {},
       kPixels,
       {kTop32, 1, 0}},
      {"PredictorWrapsAt2To64",
       StripImage(3, 1, 64, {words8(be, {kTop64, 2, 5})}, 1, 0, true).Short(317, 2).Build(),
       "",
       {},
       kPixels,
       {kTop64, 1, 6}},
      {"PredictorEachRowAlone",
       StripImage(2, 2, 32, {words4(le, {7, 1, 70000, 1})}).Short(317, 2).Build(),
       "",
       {},
       kPixels,
       {7, 8, 70000, 70001}},
      {"TooFewBytes", StripImage(2, 1, 64, {words8(le, {1})}).Build(), "too few codes.\n"},
      {"Bits24", Small().Short(258, 24).Build(), "bad bits per sample.\n"},
      {"Bits31", Small().Short(258, 31).Build(), "bad bits per sample.\n"},
      {"Bits33", Small().Short(258, 33).Build(), "bad bits per sample.\n"},
      {"Bits48", Small().Short(258, 48).Build(), "bad bits per sample.\n"},
      {"Bits63", Small().Short(258, 63).Build(), "bad bits per sample.\n"},
      {"Bits65", Small().Short(258, 65).Build(), "bad bits per sample.\n"},
      {"Bits128", Small().Short(258, 128).Build(), "bad bits per sample.\n"},
      // Bad bits are refused before the format is looked at.
      {"BitsBeforeFormat", Small().Short(258, 40).Short(339, 3).Build(), "bad bits per sample.\n"},
  };
}

INSTANTIATE_TEST_SUITE_P(WideSamples, ByteExactFiles, testing::ValuesIn(WideSampleCases()),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(BigTiff, ByteExactFiles, testing::ValuesIn(BigTiffCases()), CaseName);

// --- Outputs and their shape ---------------------------------------------------------------------

TEST(ReadImageFile, MessagesCarryThePathAsGiven) {
  const std::string missing = MissingPath();
  auto result = ReadImageFile(missing, kPixels, [](std::string_view) { ADD_FAILURE(); });
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.failure().message(), missing + " : file not found.\n");

  TempFile file(StripImage(1, 1, 8, {Bytes({1, 2})}).Build());
  std::vector<std::string> warnings;
  auto read =
      ReadImageFile(file.path(), kPixels, [&](std::string_view w) { warnings.emplace_back(w); });
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(warnings, std::vector<std::string>{file.path() + " : too many codes (warning).\n"});
}

TEST(ReadImageFile, FillsWhatWasAskedFor) {
  const std::string file = StripImage(3, 2, 4, {Bytes({0x12, 0x30, 0x45, 0x60})})
                               .Ascii(270, std::string("label\0", 6))
                               .Build();
  const LabelImage all =
      Read(file, {.size = true, .bitsPerSample = true, .pixels = true, .description = true}).image;
  EXPECT_EQ(all.width, 3);
  EXPECT_EQ(all.height, 2);
  EXPECT_EQ(all.bitsPerSample, 4);
  EXPECT_EQ(all.description, std::string("label\0", 6));
  ASSERT_EQ(all.samples, (Samples{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(Samples(all.Row(1).begin(), all.Row(1).end()), (Samples{4, 5, 6}));

  const LabelImage size = Read(file, {.size = true}).image;
  EXPECT_EQ(size.width, 3);
  EXPECT_EQ(size.bitsPerSample, 0);
  EXPECT_TRUE(size.samples.empty());
  EXPECT_FALSE(size.description.has_value());
}

TEST(ReadImageFile, DescriptionIsTheStoredBytes) {
  struct DescriptionCase {
    const char* name;
    TiffBuilder tiff;
    std::optional<std::string> description;
  };
  const DescriptionCase cases[] = {
      {"CountFourInTheEntry", Small().Ascii(270, std::string("abc\0", 4)), std::string("abc\0", 4)},
      {"CountFiveAtAnOffset", Small().Ascii(270, std::string("abcd\0", 5)),
       std::string("abcd\0", 5)},
      {"NoZeroByteStored", Small().Ascii(270, "abcdefgh"), "abcdefgh"},
      {"CountZero", Small().Raw(270, 2, 0, 0), ""},
      {"Absent", Small(), std::nullopt},
      {"NotAscii", Small().Shorts(270, {65, 66}), std::nullopt},
  };
  for (const auto& c : cases) {
    const Outcome outcome = Read(c.tiff.Build(), kDescription);
    EXPECT_TRUE(outcome.ok) << c.name;
    EXPECT_EQ(outcome.image.description, c.description) << c.name;
  }
}

TEST(ReadImageFile, BigEndianDirectory) {
  TiffBuilder tiff(true);
  const std::uint32_t at = tiff.Data(Bytes({0x12, 0x34, 0x56, 0x78, 0x9A}));
  tiff.Short(256, 3)
      .Long(257, 1)
      .Short(258, 12)
      .Short(262, 1)
      .Shorts(273, {at})
      .Shorts(279, {5})
      .Ascii(270, "big endian");
  const Outcome outcome = Read(
      tiff.Build(), {.size = true, .bitsPerSample = true, .pixels = true, .description = true});
  EXPECT_EQ(outcome.log, "");
  EXPECT_EQ(outcome.image.samples, (Samples{291, 1110, 1929}));
  EXPECT_EQ(outcome.image.description, "big endian");
}

// --- Sizes the machine cannot hold ---------------------------------------------------------------

TEST(ReadImageFile, RequestsAreJudgedWholeAgainstTheMemoryLimit) {
  // Two rows of two samples: 2 x 8 bytes of row pointers and 4 x 2 bytes of samples.
  const std::string file = Small().Ascii(270, "0123456789").Build();
  EXPECT_EQ(Read(file, {.pixels = true, .memoryLimit = 24}).log, "");
  EXPECT_EQ(Read(file, {.pixels = true, .memoryLimit = 23}).log,
            "no allocatable memory for cell.\n");
  // A description of n bytes asks for n + 1.
  EXPECT_EQ(Read(file, {.description = true, .memoryLimit = 11}).log, "");
  EXPECT_EQ(Read(file, {.description = true, .memoryLimit = 10}).log,
            "no allocatable memory for image description.\n");
  // One row of eight samples in 1 x 1 tiles: 8 + 16 bytes of image, 8 x 4 bytes per tile table.
  const std::string tiles = TiledImage(8, 1, 8, 1, 1, std::vector<std::string>(8, "a")).Build();
  EXPECT_EQ(Read(tiles, {.pixels = true, .memoryLimit = 32}).log, "");
  EXPECT_EQ(Read(tiles, {.pixels = true, .memoryLimit = 31}).log,
            "no allocatable memory for tile offset.\n");
  // A Deflate strip that goes on past its rows is cut in a block of its bytes and 65535 more.
  const std::string longer = StripImage(2, 1, 8, {ZlibStored(Bytes({1, 2, 3, 4}))}, 8).Build();
  EXPECT_EQ(Read(longer, {.pixels = true, .memoryLimit = 65537}).log,
            "deflate too many data (warning).\n");
  EXPECT_EQ(Read(longer, {.pixels = true, .memoryLimit = 65536}).log,
            "no allocatable memory for cell.\n");
  // A tile's own block, 2^16 x 2^16 x 2 bytes, is a request of its own.
  const std::string bigTile = TiledImage(1, 1, 8, 1 << 16, 1 << 16, {"a"}).Build();
  EXPECT_EQ(Read(bigTile, {.pixels = true, .memoryLimit = 1u << 30}).log,
            "no allocatable memory for cell.\n");
  // Wide samples count at their own size: two rows of two samples take 16 + 4 x 4 bytes at 32
  // bits and 16 + 4 x 8 at 64.
  for (const auto& [bits, need] : {std::pair{32u, 32u}, std::pair{64u, 48u}}) {
    const std::string wide = StripImage(2, 2, bits, {std::string(4 * bits / 8, 'a')}).Build();
    EXPECT_EQ(Read(wide, {.pixels = true, .memoryLimit = need}).log, "") << bits;
    EXPECT_EQ(Read(wide, {.pixels = true, .memoryLimit = need - 1}).log,
              "no allocatable memory for cell.\n")
        << bits;
  }
  // A tile of 2^14 x 2^14 samples is 2^29 bytes at 16 bits, 2^31 at 64.
  const auto tile = [](std::uint32_t bits) {
    return TiledImage(1, 1, bits, 1 << 14, 1 << 14, {std::string(bits / 8, 'a')}).Build();
  };
  EXPECT_EQ(Read(tile(64), {.pixels = true, .memoryLimit = 1u << 30}).log,
            "no allocatable memory for cell.\n");
  EXPECT_EQ(Read(tile(16), {.pixels = true, .memoryLimit = 1u << 30}).log, "too few codes.\n");
}

long PeakResidentKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(ReadImageFile, SmallFileClaimingAHugeImageEndsSmall) {
  const long before = PeakResidentKilobytes();
  // 2^31 - 1 squared does not fit in any machine's memory, at any width.
  for (const std::uint32_t bits : {8u, 32u, 64u}) {
    EXPECT_EQ(Read(StripImage(0x7FFFFFFF, 0x7FFFFFFF, bits, {"ab"}).Build()).log,
              "no allocatable memory for cell.\n")
        << bits;
  }
  // A 64-bit image of 2^40 samples: 8 TiB claimed in a few hundred bytes.
  EXPECT_EQ(Read(StripImage(1 << 20, 1 << 20, 64, {"abcdefgh"}).Build(),
                 {.pixels = true, .memoryLimit = std::uint64_t{1} << 42})
                .log,
            "no allocatable memory for cell.\n");
  // One column of 2^31 - 1 rows fits the limit given, but the file backs only four of them.
  const ImageRequest tall{.size = true, .pixels = true, .memoryLimit = std::uint64_t{1} << 40};
  EXPECT_EQ(Read(StripImage(1, 0x7FFFFFFF, 8, {"abcd"}).Build(), tall).log, "too few codes.\n");
  // As many strips as rows, with strip tables the file cannot back.
  EXPECT_EQ(Read(StripImage(1, 0x7FFFFFFF, 8, {"a"}, 1, 1)
                     .Raw(273, 4, 0x7FFFFFFF, 8)
                     .Raw(279, 4, 0x7FFFFFFF, 8)
                     .Build(),
                 tall)
                .log,
            "unexpected end of file.\n");
  // A description that claims 4 GiB but is not there.
  EXPECT_EQ(Read(Small().Raw(270, 2, 0xFFFFFFFF, 8).Build(), kDescription).log,
            "missing image description.\n");
#ifndef __SANITIZE_ADDRESS__
  // (AddressSanitizer writes shadow memory for every reservation, an eighth of its size.)
  EXPECT_LT(PeakResidentKilobytes() - before, 64 * 1024);
#else
  (void)before;
#endif
}

// --- Reading a band at a time -------------------------------------------------------------------

TEST(ReadImageRows, HandsOverAStripOrARowOfTilesAtATimeAfterItsWarnings) {
  struct Order {
    const char* name;
    std::string file;
    std::string events;
  };
  const Order orders[] = {
      {"StripsOfFourRows",
       StripImage(1, 10, 8, {Bytes({0, 1, 2, 3, 0}), Bytes({4, 5, 6, 7}), Bytes({8, 9, 0})}, 1, 4)
           .Build(),
       "too many codes (warning).\nrows 0+4\nrows 4+4\ntoo many codes (warning).\nrows 8+2\n"},
      // Rows already handed over stay handed over when a later strip fails.
      {"FailureInALaterStrip",
       StripImage(1, 10, 8, {Bytes({0, 1, 2, 3}), Bytes({4, 5, 6, 7}), Bytes({8})}, 1, 4).Build(),
       "rows 0+4\nrows 4+4\ntoo few codes.\n"},
      {"OneStrip", StripImage(2, 3, 16, {std::string(12, 'a')}).Build(), "rows 0+3\n"},
      // Three columns of 2 x 2 tiles over a 5 x 3 image: a band per row of tiles, cut at the
      // bottom, after the warnings of all of its tiles.
      {"RowsOfTiles",
       TiledImage(
           5, 3, 8, 2, 2,
           {Repeat(4, 1), Repeat(5, 2), Repeat(4, 3), Repeat(4, 4), Repeat(4, 5), Repeat(5, 6)})
           .Build(),
       "too many codes (warning).\nrows 0+2\ntoo many codes (warning).\nrows 2+1\n"},
      {"FailureBeforeTheFirstStrip", StripImage(2, 2, 8, {Bytes({1})}).Build(), "too few codes.\n"},
  };
  for (const Order& order : orders)
    EXPECT_EQ(ReadRows(order.file).events, order.events) << order.name;
}

// A band-wise reading keeps the whole image's memory check and its request, but writes only the
// pages of one strip: a 2^14 x 2^14 image of 16-bit samples claims 512 MiB.
TEST(ReadImageRows, TouchesTheMemoryOfAStripNotOfTheImage) {
  constexpr std::uint32_t kSide = 1 << 14, kRows = 16;
  const std::string strip(std::size_t{kSide} * kRows * 2, '\x07');
  // Every strip is the same bytes: the tables point all of them at the one copy in the file, the
  // first data after the 8-byte header.
  TiffBuilder tiff = StripImage(kSide, kSide, 16, {strip}, 1, kRows);
  const std::uint32_t strips = kSide / kRows;
  tiff.Longs(273, std::vector<std::uint32_t>(strips, 8))
      .Longs(279, std::vector<std::uint32_t>(strips, static_cast<std::uint32_t>(strip.size())));
  TempFile temp(tiff.Build());
  std::uint64_t sevens = 0;
  const long before = PeakResidentKilobytes();
  auto result =
      ReadImageRows(temp.path(), kPixels, [&]<class Sample>(const LabelRowBand<Sample>& rows) {
        for (std::int32_t i = 0; i < rows.height; ++i)
          for (const Sample sample : rows.Row(i)) sevens += sample == 0x0707;
      });
  ASSERT_TRUE(result.ok()) << result.failure().message();
  EXPECT_EQ(sevens, std::uint64_t{kSide} * kSide);
  // The memory check still judges the whole image.
  EXPECT_EQ(ReadImageRows(
                temp.path(), {.pixels = true, .memoryLimit = std::uint64_t{kSide} * kSide * 2},
                [](const auto&) {}, [](std::string_view) {})
                .failure()
                .message(),
            temp.path() + " : no allocatable memory for cell.\n");
#ifndef __SANITIZE_ADDRESS__
  EXPECT_LT(PeakResidentKilobytes() - before, 32 * 1024);
#else
  (void)before;
#endif
}

}  // namespace

}  // namespace shapemeasure
