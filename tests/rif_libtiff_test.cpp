// The label-image reader on files written by an independent TIFF encoder (libtiff), in every layout
// it writes that the reader takes: each file is read back and compared sample for sample with the
// array that was written.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "image/rif.hpp"
#include "support/libtiff_writer.hpp"
#include "support/run_tool.hpp"

namespace shapemeasure {

namespace {

using Layout = TiffLayout;

std::string Name(const Layout& l) {
  return std::string(CompressionName(l.compression)) + (l.predictor == 2 ? "Predictor" : "") +
         "Bits" + std::to_string(l.bits) + (l.bigEndian ? "Big" : "Little") + "Fill" +
         std::to_string(l.fillOrder) + "_" + std::to_string(l.width) + "x" +
         std::to_string(l.height) + "By" + std::to_string(l.rowsPerStrip) +
         (l.tileWidth != 0
              ? "Tiles" + std::to_string(l.tileWidth) + "x" + std::to_string(l.tileLength)
              : "") +
         (l.bigTiff ? "BigTiff" : "") +
         (l.sampleFormat == SAMPLEFORMAT_INT    ? "Signed"
          : l.sampleFormat == SAMPLEFORMAT_UINT ? "Unsigned"
                                                : "");
}

// Runs of equal values, gentle slopes and noise, so that every decoder meets long strings, short
// literals and runs that cross rows.
std::vector<std::uint16_t> Picture(const Layout& l) {
  std::mt19937 random(l.width * 131 + l.height * 7 + l.bits);  // a fixed picture per layout
  const std::uint32_t mask = (1u << l.bits) - 1;
  std::vector<std::uint16_t> samples;
  for (std::uint32_t y = 0; y < l.height; ++y) {
    for (std::uint32_t x = 0; x < l.width; ++x) {
      std::uint32_t value = (x / 5 + y * 3) * 37;
      if (random() % 3 == 0) value = static_cast<std::uint32_t>(random());
      if (y % 4 == 1) value = 0;
      samples.push_back(static_cast<std::uint16_t>(value & mask));
    }
  }
  return samples;
}

class WrittenByLibtiff : public testing::TestWithParam<Layout> {};

std::vector<std::uint64_t> WidePicture(const Layout& l);

TEST_P(WrittenByLibtiff, ReadsBackEverySample) {
  const Layout& l = GetParam();
  const std::vector<std::uint16_t> narrow =
      l.bits <= 16 ? Picture(l) : std::vector<std::uint16_t>{};
  const std::vector<std::uint64_t> samples =
      l.bits <= 16 ? std::vector<std::uint64_t>(narrow.begin(), narrow.end()) : WidePicture(l);
  TempFile file("");
  ASSERT_TRUE(WriteWithLibtiff(file.path(), l, samples));
  std::string warnings;
  auto image = ReadImageFile(file.path(), {.size = true, .bitsPerSample = true, .pixels = true},
                             [&](std::string_view w) { warnings += w; });
  ASSERT_TRUE(image.ok()) << image.failure().message();
  EXPECT_EQ(warnings, "");
  EXPECT_EQ(image->width, static_cast<std::int32_t>(l.width));
  EXPECT_EQ(image->height, static_cast<std::int32_t>(l.height));
  EXPECT_EQ(image->bitsPerSample, l.bits);
  // Each width fills its own block and leaves the others empty.
  std::vector<std::uint64_t> read(image->samples.begin(), image->samples.end());
  read.insert(read.end(), image->samples32.begin(), image->samples32.end());
  read.insert(read.end(), image->samples64.begin(), image->samples64.end());
  EXPECT_EQ(read, samples);
}

std::vector<Layout> Layouts() {
  // Sizes with one strip, one row per strip, and a last strip shorter than the others.
  struct Size {
    std::uint32_t width, height, rowsPerStrip;
  };
  const Size sizes[] = {{1, 1, 1}, {7, 10, 4}, {33, 37, 1}, {13, 9, 9}, {50, 23, 5}};
  std::vector<Layout> layouts;
  std::size_t pick = 0;
  for (int compression :
       {COMPRESSION_NONE, COMPRESSION_PACKBITS, COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE}) {
    for (int bits : {1, 2, 4, 8, 12, 16}) {
      for (bool bigEndian : {false, true}) {
        for (int fillOrder : {1, 2}) {
          const Size& s = sizes[pick++ % std::size(sizes)];
          const auto c = static_cast<std::uint16_t>(compression),
                     b = static_cast<std::uint16_t>(bits),
                     f = static_cast<std::uint16_t>(fillOrder);
          layouts.push_back({c, 1, f, bigEndian, b, s.width, s.height, s.rowsPerStrip});
          // Horizontal differencing, which libtiff writes for 8 and 16 bits.
          if ((compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE) &&
              (bits == 8 || bits == 16))
            layouts.push_back({c, 2, f, bigEndian, b, s.height, s.width, s.rowsPerStrip});
        }
      }
    }
  }
  // Strips long enough for the LZW table to fill and be cleared, with every code width.
  for (std::uint16_t bits : {std::uint16_t{8}, std::uint16_t{16}})
    for (bool bigEndian : {false, true})
      layouts.push_back({COMPRESSION_LZW, 1, 1, bigEndian, bits, 311, 200, 150});
  layouts.push_back({COMPRESSION_LZW, 2, 2, true, 16, 311, 200, 200});
  layouts.push_back({COMPRESSION_PACKBITS, 1, 1, false, 8, 311, 200, 64});
  // Deflate strips long enough for several compressed blocks, in either fill order.
  layouts.push_back({COMPRESSION_ADOBE_DEFLATE, 2, 1, false, 16, 311, 200, 150});
  layouts.push_back({COMPRESSION_ADOBE_DEFLATE, 1, 2, true, 8, 311, 200, 200});
  // Tiles in every compression: edge tiles cut on both sides, a tile larger than the image, and a
  // grid that ends exactly at the image's edges.
  layouts.push_back({COMPRESSION_NONE, 1, 1, false, 8, 50, 23, 0, 16, 16});
  layouts.push_back({COMPRESSION_NONE, 1, 1, true, 16, 5, 3, 0, 32, 16});
  layouts.push_back({COMPRESSION_PACKBITS, 1, 2, false, 16, 64, 48, 0, 32, 16});
  layouts.push_back({COMPRESSION_LZW, 1, 1, true, 8, 70, 41, 0, 16, 32});
  layouts.push_back({COMPRESSION_LZW, 2, 1, false, 16, 311, 200, 0, 64, 48});
  layouts.push_back({COMPRESSION_ADOBE_DEFLATE, 2, 2, true, 16, 33, 37, 0, 16, 16});
  layouts.push_back({COMPRESSION_ADOBE_DEFLATE, 1, 1, false, 8, 13, 9, 0, 16, 16});
  // BigTIFF, in strips and in tiles.
  layouts.push_back({COMPRESSION_NONE, 1, 1, false, 8, 7, 10, 4, 0, 0, true});
  layouts.push_back({COMPRESSION_PACKBITS, 1, 2, true, 4, 50, 23, 5, 0, 0, true});
  layouts.push_back({COMPRESSION_LZW, 2, 1, true, 16, 311, 200, 150, 0, 0, true});
  layouts.push_back({COMPRESSION_ADOBE_DEFLATE, 2, 1, false, 8, 33, 37, 1, 0, 0, true});
  layouts.push_back({COMPRESSION_LZW, 1, 1, false, 16, 70, 41, 0, 32, 16, true});
  return layouts;
}

// The programs on files of the kinds the reader took on later (Deflate, tiles, BigTIFF) print
// exactly what they print for the same picture as one uncompressed strip, which the literal reader
// takes too.
class ProgramsOnWrittenFiles : public testing::TestWithParam<Layout> {};

TEST_P(ProgramsOnWrittenFiles, PrintWhatTheyPrintForTheUncompressedStrip) {
  const Layout& l = GetParam();
  Layout plain{COMPRESSION_NONE, 1, 1, false, l.bits, l.width, l.height, l.height};
  const std::vector<std::uint16_t> samples = Picture(l);
  TempFile file(""), reference("");
  ASSERT_TRUE(WriteWithLibtiff(file.path(), l, samples));
  ASSERT_TRUE(WriteWithLibtiff(reference.path(), plain, samples));
  const std::pair<const char*, std::vector<std::string>> runs[] = {{"labelmoments", {"1", "0.5"}},
                                                                   {"labelhull", {"1-40000"}}};
  for (const auto& [tool, tail] : runs) {
    std::vector<std::string> args{file.path()}, plainArgs{reference.path()};
    args.insert(args.end(), tail.begin(), tail.end());
    plainArgs.insert(plainArgs.end(), tail.begin(), tail.end());
    const ToolRun run = RunTool(tool, args), expected = RunTool(tool, plainArgs);
    ASSERT_EQ(expected.status, 0) << tool << expected.err;
    EXPECT_NE(expected.out, "") << tool;
    EXPECT_EQ(run.out, expected.out) << tool;
    EXPECT_EQ(run.err, "") << tool;
    EXPECT_EQ(run.status, 0) << tool;
  }
}

INSTANTIATE_TEST_SUITE_P(
    NewKinds, ProgramsOnWrittenFiles,
    testing::Values(Layout{COMPRESSION_ADOBE_DEFLATE, 2, 1, true, 16, 61, 47, 8},
                    Layout{COMPRESSION_LZW, 1, 1, false, 8, 61, 47, 0, 16, 32},
                    Layout{COMPRESSION_PACKBITS, 1, 1, true, 16, 61, 47, 5, 0, 0, true}),
    [](const testing::TestParamInfo<Layout>& param) { return Name(param.param); });

// --- 32- and 64-bit labels ----------------------------------------------------------------------

// The wide layouts libtiff writes: each compression with and without differencing, either byte
// order and fill order, tiles and BigTIFF, signed and unsigned samples.
std::vector<Layout> WideLayouts() {
  std::vector<Layout> layouts;
  for (std::uint16_t bits : {std::uint16_t{32}, std::uint16_t{64}}) {
    layouts.push_back({COMPRESSION_NONE, 1, 1, false, bits, 7, 10, 4});
    layouts.push_back({COMPRESSION_NONE, 1, 2, true, bits, 33, 37, 1});
    layouts.push_back({COMPRESSION_PACKBITS, 1, 1, true, bits, 50, 23, 5});
    layouts.push_back({COMPRESSION_LZW, 2, 1, false, bits, 311, 200, 150});
    layouts.push_back({COMPRESSION_LZW, 2, 2, true, bits, 61, 47, 8});
    layouts.push_back({COMPRESSION_ADOBE_DEFLATE, 2, 1, true, bits, 311, 200, 200});
    layouts.push_back({COMPRESSION_ADOBE_DEFLATE, 2, 1, false, bits, 13, 9, 9});
    layouts.push_back({COMPRESSION_NONE, 1, 1, true, bits, 50, 23, 0, 16, 16});
    layouts.push_back({COMPRESSION_LZW, 2, 1, false, bits, 70, 41, 0, 32, 16});
    layouts.push_back({COMPRESSION_ADOBE_DEFLATE, 2, 2, true, bits, 5, 3, 0, 16, 32});
    layouts.push_back({COMPRESSION_NONE, 1, 1, false, bits, 7, 10, 4, 0, 0, true});
    layouts.push_back({COMPRESSION_LZW, 2, 1, true, bits, 311, 200, 150, 0, 0, true});
    layouts.push_back({COMPRESSION_ADOBE_DEFLATE, 2, 1, false, bits, 70, 41, 0, 16, 16, true});
    layouts.push_back(
        {COMPRESSION_LZW, 2, 1, true, bits, 61, 47, 8, 0, 0, false, SAMPLEFORMAT_INT});
    layouts.push_back(
        {COMPRESSION_NONE, 1, 1, false, bits, 7, 10, 4, 0, 0, false, SAMPLEFORMAT_UINT});
  }
  return layouts;
}

// Runs of large labels, the largest ones (2^bits - 1 and below, which differencing wraps round),
// and noise over the whole width.
std::vector<std::uint64_t> WidePicture(const Layout& l) {
  std::mt19937_64 random(l.width * 131 + l.height * 7 + l.bits);
  const std::uint64_t mask = l.bits == 64 ? ~std::uint64_t{0} : 0xFFFFFFFF;
  std::vector<std::uint64_t> samples;
  for (std::uint32_t y = 0; y < l.height; ++y) {
    for (std::uint32_t x = 0; x < l.width; ++x) {
      std::uint64_t value = (x / 5 + y * 3) * 0x9E3779B97F4A7C15u;
      if (random() % 3 == 0) value = random();
      if (y % 4 == 1) value = mask - x % 3;
      samples.push_back(value & mask);
    }
  }
  return samples;
}

// The label picture of the 16-bit twin: labels up to 65535, in blobs, with label 0 around them.
std::vector<std::uint64_t> TwinPicture(const Layout& l) {
  std::vector<std::uint64_t> samples;
  for (std::uint32_t y = 0; y < l.height; ++y)
    for (std::uint32_t x = 0; x < l.width; ++x)
      samples.push_back((x * 7 + y * 3) % 11 == 0 ? 0 : ((x / 9) * 7 + (y / 6) * 9001) % 65536);
  return samples;
}

struct Printed {
  std::string moments;
  std::vector<std::string> hulls;  // one per range list
};

// What the programs print for the file, each run checked to succeed quietly.
Printed RunPrograms(const std::string& path, const std::vector<std::string>& rangeLists) {
  Printed printed;
  const ToolRun moments = RunTool("labelmoments", {path, "0.1", "0.3"});
  EXPECT_EQ(moments.err, "");
  EXPECT_EQ(moments.status, 0);
  printed.moments = moments.out;
  for (const std::string& list : rangeLists) {
    const ToolRun hull = RunTool("labelhull", {path, list});
    EXPECT_EQ(hull.err, "") << list;
    EXPECT_EQ(hull.status, 0) << list;
    printed.hulls.push_back(hull.out);
  }
  return printed;
}

// The same labels at 16, 32 and 64 bits print the same bytes, whatever the layout: one range, many,
// open ones and none.
class WideTwins : public testing::TestWithParam<Layout> {};

TEST_P(WideTwins, PrintWhatTheSixteenBitTwinPrints) {
  const Layout& l = GetParam();
  const std::vector<std::uint64_t> labels = TwinPicture(l);
  const Layout twin{COMPRESSION_NONE, 1, 1, false, 16, l.width, l.height, l.height};
  TempFile file(""), twinFile("");
  ASSERT_TRUE(WriteWithLibtiff(file.path(), l, labels));
  ASSERT_TRUE(WriteWithLibtiff(twinFile.path(), twin, labels));
  const std::vector<std::string> lists = {"7",      "9001-18002", "1-",     "0,14,9015-9030,63",
                                          "60000-", "",           "0-65535"};
  const Printed expected = RunPrograms(twinFile.path(), lists);
  EXPECT_NE(expected.moments, "");
  const Printed printed = RunPrograms(file.path(), lists);
  EXPECT_EQ(printed.moments, expected.moments);
  EXPECT_EQ(printed.hulls, expected.hulls);
}

INSTANTIATE_TEST_SUITE_P(WideLayouts, WrittenByLibtiff, testing::ValuesIn(WideLayouts()),
                         [](const testing::TestParamInfo<Layout>& param) {
                           return Name(param.param);
                         });
INSTANTIATE_TEST_SUITE_P(Layouts, WideTwins, testing::ValuesIn(WideLayouts()),
                         [](const testing::TestParamInfo<Layout>& param) {
                           return Name(param.param);
                         });

// Labels beyond 16 bits: the twin's labels moved up (keeping their order) print the twin's lines
// with the label moved, and are selected by the moved range lists.
TEST(WideLabels, BeyondSixteenBitsPrintAsTheirTwinMoved) {
  const Layout twin{COMPRESSION_NONE, 1, 1, false, 16, 61, 47, 47};
  const std::vector<std::uint64_t> labels = TwinPicture(twin);
  TempFile twinFile("");
  ASSERT_TRUE(WriteWithLibtiff(twinFile.path(), twin, labels));
  const Printed expected = RunPrograms(twinFile.path(), {"7-9001", "0"});
  // 32 bits: labels from 2^32 - 2^16 on; 64 bits: from 2^64 - 2^16 on, or spread out 2^48 apart.
  const struct {
    std::uint16_t bits;
    std::uint64_t base, step;
  } kMoves[] = {
      {32, 0xFFFF0000u, 1}, {64, 0xFFFFFFFFFFFF0000u, 1}, {64, 0, std::uint64_t{1} << 48}};
  for (const auto& move : kMoves) {
    std::vector<std::uint64_t> moved;
    for (std::uint64_t label : labels) moved.push_back(move.base + label * move.step);
    TempFile file("");
    ASSERT_TRUE(
        WriteWithLibtiff(file.path(), {COMPRESSION_LZW, 2, 1, true, move.bits, 61, 47, 8}, moved));
    const auto at = [&](std::uint64_t label) {
      return std::to_string(move.base + label * move.step);
    };
    const Printed printed = RunPrograms(file.path(), {at(7) + "-" + at(9001), at(0)});
    std::string movedLines;
    std::istringstream lines(expected.moments);
    for (std::string line; std::getline(lines, line);) {
      const std::size_t tab = line.find('\t');
      movedLines += at(std::stoull(line.substr(0, tab))) + line.substr(tab) + "\n";
    }
    EXPECT_EQ(printed.moments, movedLines) << move.bits << " bits from " << move.base;
    EXPECT_EQ(printed.hulls, expected.hulls) << move.bits << " bits from " << move.base;
  }
}

// SampleFormat as libtiff writes it: signed -1 is the largest label; floating-point and complex
// samples end with the reader's message and nothing printed.
TEST(WideLabels, SampleFormats) {
  const auto write = [](TempFile& file, std::uint16_t bits, std::uint16_t format) {
    const Layout l{COMPRESSION_NONE, 1, 1, false, bits, 2, 1, 1, 0, 0, false, format};
    return WriteWithLibtiff(file.path(), l, std::vector<std::uint64_t>{~std::uint64_t{0}, 3});
  };
  TempFile signed32(""), signed64("");
  ASSERT_TRUE(write(signed32, 32, SAMPLEFORMAT_INT));
  ASSERT_TRUE(write(signed64, 64, SAMPLEFORMAT_INT));
  const ToolRun minusOne32 = RunTool("labelmoments", {signed32.path(), "1", "1"});
  EXPECT_TRUE(minusOne32.out.starts_with("3\t1\t1.5\t0.5\t")) << minusOne32.out;
  EXPECT_NE(minusOne32.out.find("\n4294967295\t1\t0.5\t0.5\t"), std::string::npos)
      << minusOne32.out;
  const ToolRun minusOne64 = RunTool("labelhull", {signed64.path(), "18446744073709551615"});
  EXPECT_EQ(minusOne64.out, "4\n0\t0\n0\t1\n1\t1\n1\t0\n");
  EXPECT_EQ(minusOne64.status, 0);

  const struct {
    std::uint16_t bits, format;
    const char* message;
  } kRefused[] = {{32, SAMPLEFORMAT_IEEEFP, "floating-point samples are not labels."},
                  {64, SAMPLEFORMAT_IEEEFP, "floating-point samples are not labels."},
                  {32, SAMPLEFORMAT_COMPLEXINT, "unknown sample format."}};
  for (const auto& c : kRefused) {
    TempFile file("");
    ASSERT_TRUE(write(file, c.bits, c.format)) << c.message;
    for (const auto& [tool, tail] : {std::pair<const char*, const char*>{"labelmoments", "1"},
                                     std::pair<const char*, const char*>{"labelhull", "1"}}) {
      std::vector<std::string> args{file.path(), tail};
      if (std::string_view(tool) == "labelmoments") args.push_back("1");
      const ToolRun run = RunTool(tool, args);
      EXPECT_EQ(run.err, file.path() + " : " + c.message + "\n") << tool;
      EXPECT_EQ(run.out, "") << tool;
      EXPECT_EQ(run.status, 1) << tool;
    }
  }
}

// labelhull's range list reaches the image's largest label, and no further: 65535 up to 16 bits
// as ever, 2^32 - 1 and 2^64 - 1 above.
TEST(WideLabels, RangeListLimits) {
  const struct {
    std::uint16_t bits;
    std::string largest, beyond;
  } kLimits[] = {{16, "65535", "65536"},
                 {32, "4294967295", "4294967296"},
                 {64, "18446744073709551615", "18446744073709551616"}};
  for (const auto& c : kLimits) {
    TempFile file("");
    ASSERT_TRUE(WriteWithLibtiff(file.path(), {COMPRESSION_NONE, 1, 1, false, c.bits, 3, 1, 1},
                                 std::vector<std::uint64_t>{0, 9, 0}));
    for (const std::string& list :
         {c.largest, "0-" + c.largest, c.largest + "-", "9-" + c.largest, c.largest + ",1-2"}) {
      const ToolRun run = RunTool("labelhull", {file.path(), list});
      EXPECT_EQ(run.err, "") << list;
      EXPECT_EQ(run.status, 0) << list;
    }
    for (const std::string& list : {c.beyond, "0-" + c.beyond, c.beyond + "-", c.beyond + "0"}) {
      const ToolRun run = RunTool("labelhull", {file.path(), list});
      EXPECT_EQ(run.err, "bad range list.\n") << list;
      EXPECT_EQ(run.out, "") << list;
      EXPECT_EQ(run.status, 1) << list;
    }
    EXPECT_EQ(RunTool("labelhull", {file.path(), "9-" + c.largest}).out,
              "4\n1\t0\n1\t1\n2\t1\n2\t0\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, WrittenByLibtiff, testing::ValuesIn(Layouts()),
                         [](const testing::TestParamInfo<Layout>& param) {
                           return Name(param.param);
                         });

}  // namespace

}  // namespace shapemeasure
