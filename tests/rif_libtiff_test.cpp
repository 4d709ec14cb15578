// The label-image reader on files written by an independent TIFF encoder (libtiff), in every layout
// it writes that the reader takes: each file is read back and compared sample for sample with the
// array that was written.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "libtiff_writer.hpp"
#include "rif.hpp"
#include "run_tool.hpp"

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
         (l.bigTiff ? "BigTiff" : "");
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

TEST_P(WrittenByLibtiff, ReadsBackEverySample) {
  const Layout& l = GetParam();
  const std::vector<std::uint16_t> samples = Picture(l);
  TempFile file("");
  ASSERT_TRUE(WriteWithLibtiff(file.path(), l, samples));
  std::string warnings;
  auto image = ReadImageFile(file.path(), {.size = true, .bitsPerSample = true, .pixels = true},
                             [&](std::string_view w) { warnings += w; });
  ASSERT_TRUE(image.ok()) << image.failure().message;
  EXPECT_EQ(warnings, "");
  EXPECT_EQ(image->width, static_cast<std::int32_t>(l.width));
  EXPECT_EQ(image->height, static_cast<std::int32_t>(l.height));
  EXPECT_EQ(image->bitsPerSample, l.bits);
  EXPECT_EQ(std::vector<std::uint16_t>(image->samples.begin(), image->samples.end()), samples);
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

INSTANTIATE_TEST_SUITE_P(Layouts, WrittenByLibtiff, testing::ValuesIn(Layouts()),
                         [](const testing::TestParamInfo<Layout>& param) {
                           return Name(param.param);
                         });

}  // namespace
