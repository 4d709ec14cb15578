// Replays the fuzzers' seed corpora (fuzz/corpus/<target>/) and the inputs of past findings
// (tests/corpus/<target>/) through the fuzz targets, so every build checks them under its own
// compiler and sanitizers. A target aborts on an input that breaks one of its properties; the
// last "replaying" line of the output names that input.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_targets.hpp"

#ifndef SOURCE_DIR
#error "SOURCE_DIR must name the source tree"
#endif

namespace shapemeasure {

namespace {

namespace fs = std::filesystem;

using Target = void (*)(const std::uint8_t*, std::size_t);

// Returns how many inputs were replayed.
std::size_t Replay(const std::string& name, Target target) {
  std::vector<fs::path> inputs;
  for (const char* corpus : {"/fuzz/corpus/", "/tests/corpus/"}) {
    const fs::path dir = std::string(SOURCE_DIR) + corpus + name;
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.is_regular_file()) inputs.push_back(entry.path());
  }
  for (const fs::path& input : inputs) {
    std::printf("replaying %s\n", input.c_str());
    std::fflush(stdout);
    std::ifstream file(input, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
    target(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
  return inputs.size();
}

TEST(FuzzCorpus, Finder) { EXPECT_GT(Replay("finder", FuzzExtremeFinder), 0u); }
TEST(FuzzCorpus, Image) { EXPECT_GT(Replay("image", FuzzImageReader), 0u); }
TEST(FuzzCorpus, Labels) { EXPECT_GT(Replay("labels", FuzzLabelPasses), 0u); }
TEST(FuzzCorpus, Least) { EXPECT_GT(Replay("least", FuzzLeastRectangles), 0u); }
TEST(FuzzCorpus, Mesh) { EXPECT_GT(Replay("mesh", FuzzMeshListing), 0u); }
TEST(FuzzCorpus, MeshPoints) { EXPECT_GT(Replay("meshpoints", FuzzMeshPoints), 0u); }
TEST(FuzzCorpus, Points) { EXPECT_GT(Replay("points", FuzzPointList), 0u); }
TEST(FuzzCorpus, Search) { EXPECT_GT(Replay("search", FuzzAngleSearches), 0u); }
TEST(FuzzCorpus, Volume) { EXPECT_GT(Replay("volume", FuzzVolumeBox), 0u); }
TEST(FuzzCorpus, RangeList) { EXPECT_GT(Replay("rangelist", FuzzRangeList), 0u); }

}  // namespace

}  // namespace shapemeasure
