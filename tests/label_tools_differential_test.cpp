// labelmoments and labelhull against the literal programs (literal/ beside bin/) on random label
// images written by libtiff, whole and damaged: the same bytes on standard output and standard
// error, and the same exit status.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/colliding_labels.hpp"
#include "support/libtiff_writer.hpp"
#include "support/run_tool.hpp"
#include "support/tiff_builder.hpp"

namespace shapemeasure {

namespace {

struct Random {
  std::mt19937 engine;
  std::uint32_t operator()() { return static_cast<std::uint32_t>(engine()); }
};

void ExpectSameAsLiteral(const std::string& tool, const std::vector<std::string>& args,
                         const std::string& what) {
  const ToolRun fast = RunTool(tool, args);
  const ToolRun literal = RunTool("../literal/literal_" + tool, args);
  EXPECT_EQ(fast.out, literal.out) << what;
  EXPECT_EQ(fast.err, literal.err) << what;
  EXPECT_EQ(fast.status, literal.status) << what;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(LabelToolsAgreeWithLiteral, OnRandomImagesWholeAndDamaged) {
  Random random{std::mt19937(41)};
  const TiffLayout layouts[] = {
      {COMPRESSION_LZW, 2, 1, false, 16, 0, 0, 3},
      {COMPRESSION_LZW, 2, 2, true, 16, 0, 0, 7},
      {COMPRESSION_PACKBITS, 1, 1, false, 8, 0, 0, 4},
      {COMPRESSION_LZW, 1, 1, true, 8, 0, 0, 100},
      {COMPRESSION_NONE, 1, 2, false, 12, 0, 0, 5},
      {COMPRESSION_PACKBITS, 1, 1, true, 3, 0, 0, 2},
  };
  int trial = 0;
  for (TiffLayout layout : layouts) {
    layout.width = 20 + random() % 60;
    layout.height = 10 + random() % 30;
    // Blocks of labels, as a segmentation gives them.
    const std::uint32_t mask = (1u << layout.bits) - 1;
    std::vector<std::uint16_t> samples;
    for (std::uint32_t y = 0; y < layout.height; ++y)
      for (std::uint32_t x = 0; x < layout.width; ++x)
        samples.push_back(static_cast<std::uint16_t>(((x / 9) * 5 + (y / 6) * 11 + 1) & mask));
    TempFile written("");
    ASSERT_TRUE(WriteWithLibtiff(written.path(), layout, samples));
    const std::string file = FileBytes(written.path());
    std::vector<std::string> copies = {file};
    for (int k = 0; k < 3; ++k) {
      std::string damaged = file;
      damaged[8 + random() % (file.size() / 2)] ^= static_cast<char>(1 + random() % 255);
      copies.push_back(std::move(damaged));
    }
    copies.push_back(file.substr(0, file.size() / 3));
    for (const std::string& copy : copies) {
      TempFile image(copy);
      const std::string what = "trial " + std::to_string(trial++);
      ExpectSameAsLiteral("labelmoments", {image.path(), "0.1", "0.3"}, what);
      ExpectSameAsLiteral("labelhull", {image.path(), "1-20,40-"}, what);
    }
  }
}

// The samples as a file stores them: little-endian, `bytes` each.
std::string LittleEndian(const std::vector<std::uint64_t>& samples, int bytes) {
  std::string out;
  for (const std::uint64_t sample : samples)
    for (int k = 0; k < bytes; ++k) out.push_back(static_cast<char>(sample >> (8 * k)));
  return out;
}

// Labels chosen to fall in one run of the hash table's first hash, in 32- and 64-bit samples:
// labelmoments prints what the literal program prints for the same picture with each label
// replaced by its rank (16 bits), the rank turned back into the label.
TEST(LabelToolsAgreeWithLiteral, OnLabelsChosenToCollide) {
  constexpr std::size_t kCount = 5000;
  constexpr std::uint32_t kWidth = 100, kHeight = 150;
  // Runs of random lengths, of ranks in a scattered order, so that most runs look a label up anew.
  Random random{std::mt19937(43)};
  std::vector<std::uint64_t> ranks;
  for (std::size_t k = 0; ranks.size() < kWidth * kHeight; ++k)
    ranks.insert(ranks.end(), 1 + random() % 4, k < kCount ? k : random() % kCount);
  ranks.resize(kWidth * kHeight);
  const TempFile ranked(StripImage(kWidth, kHeight, 16, {LittleEndian(ranks, 2)}).Build());
  const ToolRun literal = RunTool("../literal/literal_labelmoments", {ranked.path(), "0.1", "0.3"});
  ASSERT_EQ(literal.status, 0) << literal.err;
  ASSERT_EQ(std::count(literal.out.begin(), literal.out.end(), '\n'), kCount);  // every label

  for (const bool wide : {false, true}) {
    const std::vector<std::uint64_t> labels = CollidingLabels(kCount, wide);
    std::vector<std::uint64_t> samples;
    for (const std::uint64_t rank : ranks) samples.push_back(labels[rank]);
    const int bits = wide ? 64 : 32;
    const TempFile image(StripImage(kWidth, kHeight, static_cast<std::uint32_t>(bits),
                                    {LittleEndian(samples, bits / 8)})
                             .Build());
    std::string expected;
    std::istringstream lines(literal.out);
    for (std::string line; std::getline(lines, line);)
      expected += std::to_string(labels[std::stoul(line.substr(0, line.find('\t')))]) +
                  line.substr(line.find('\t')) + "\n";
    const ToolRun run = RunTool("labelmoments", {image.path(), "0.1", "0.3"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected) << bits << "-bit labels";
  }
}

}  // namespace

}  // namespace shapemeasure
