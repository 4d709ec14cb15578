// Hostile input end to end: small files that claim huge images or decode into far more than they
// hold, a 100 MB line and binary garbage for the point tools, a MESH header that claims the
// largest count, and lost output. Each run must end with one of the tool's own messages (or
// succeed where the input is legitimately small) and keep its memory to what it really decodes:
// the peak resident memory of the program is checked against a bound far below what the claimed
// sizes would need.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/run_tool.hpp"
#include "support/tiff_builder.hpp"

namespace shapemeasure {

namespace {

using namespace std::string_literals;

// Far below every claim below (512 MiB and more), well above what a tool needs for what it really
// decodes (at most 15 MiB of samples).
constexpr long kBoundKilobytes = 64 * 1024;

// The child's peak counts the pages it shares with this process at the fork. Under the sanitizers
// this process is itself large and every reservation grows the shadow memory, touched or not, so
// the peak says nothing about the tool's own memory there.
#ifdef __SANITIZE_ADDRESS__
constexpr bool kMeasuresMemory = false;
#else
constexpr bool kMeasuresMemory = true;
#endif

void ExpectSmall(const ToolRun& run) {
  if (kMeasuresMemory) {
    EXPECT_LT(run.peakKilobytes, kBoundKilobytes);
  }
}

enum Compression : std::uint32_t { kNone = 1, kLzw = 5, kDeflate = 8, kPackBits = 32773 };

// LzwBombCodes (tiff_builder.hpp) decodes to kLzwBombBytes.
std::string LzwBomb() { return LzwBombCodes().Bytes(); }
constexpr std::uint32_t kLzwBombBytes = 1 + (3839 * 3840 / 2 - 1);

// 4 kB of PackBits runs, each 128 copies of 'A': 256 kB decoded.
std::string PackBitsBomb() {
  std::string runs;
  for (int k = 0; k < 2048; ++k)
    runs +=
        "\x81"
        "A";
  return runs;
}

struct ImageCase {
  const char* name;
  std::string tiff;
  std::string err;           // after "<path> : "
  std::string moments = "";  // the outputs where the image is read whole
  std::string hull = "";
};

std::vector<ImageCase> ImageCases() {
  std::vector<ImageCase> cases;
  // 32768 x 16384 8-bit samples: 512 MiB claimed, a few bytes there.
  for (const auto& [compression, strip, err] :
       {std::tuple{kNone, std::string("ab"), "too few codes."},
        std::tuple{kPackBits,
                   std::string("\x01"
                               "ab"),
                   "MPB too few codes."},
        std::tuple{kLzw, LzwCodes().Put(256).Put('a').Put('b').Bytes(), "LZW too few codes."}})
    cases.push_back({"HugeClaim", StripImage(32768, 16384, 8, {strip}, compression).Build(),
                     std::string(err) + "\n"});
  // 16-bit samples in one column of 2^28 rows, one row per strip, strip tables of 2^28 entries
  // that the file does not hold.
  cases.push_back({"HugeStripTables",
                   StripImage(1, 1u << 28, 16, {"ab"}, kNone, 1)
                       .Raw(273, TiffBuilder::kLong, 1u << 28, 8)
                       .Raw(279, TiffBuilder::kLong, 1u << 28, 8)
                       .Build(),
                   "unexpected end of file.\n"});
  // The same in tiles of one sample, which the tile tables claim.
  cases.push_back({"HugeTileTables",
                   StripImage(1, 1u << 28, 16, {"ab"})
                       .Remove(273)
                       .Remove(279)
                       .Long(322, 1)
                       .Long(323, 1)
                       .Raw(324, TiffBuilder::kLong, 1u << 28, 8)
                       .Raw(325, TiffBuilder::kLong, 1u << 28, 8)
                       .Build(),
                   "unexpected end of file.\n"});
  // One tile of (2^32 - 1)^2 samples over a single sample.
  cases.push_back({"ImpossibleTile",
                   StripImage(1, 1, 8, {"a"})
                       .Remove(273)
                       .Long(322, 0xFFFFFFFF)
                       .Long(323, 0xFFFFFFFF)
                       .Long(324, 8)
                       .Long(325, 1)
                       .Build(),
                   "no allocatable memory for cell.\n"});
  // No machine holds (2^31 - 1)^2 samples.
  cases.push_back({"ImpossibleClaim", StripImage(0x7FFFFFFF, 0x7FFFFFFF, 16, {"ab"}).Build(),
                   "no allocatable memory for cell.\n"});
  // 2^40 wide samples: 4 and 8 TiB claimed in a few hundred bytes.
  for (const std::uint32_t bits : {32u, 64u})
    cases.push_back({"HugeWideClaim", StripImage(1 << 20, 1 << 20, bits, {"abcdefgh"}).Build(),
                     "no allocatable memory for cell.\n"});
  // The bombs in a 512 MiB claim: everything they hold is decoded, then their strip runs out.
  cases.push_back({"LzwBombInHugeClaim", StripImage(32768, 16384, 8, {LzwBomb()}, kLzw).Build(),
                   "LZW too few codes.\n"});
  // About 7 kB of Deflate that inflate to 1.2 MB, the last strip of the claim.
  cases.push_back({"DeflateBombInHugeClaim",
                   StripImage(32768, 16384, 8, {ZlibRepeats('A', 4500)}, kDeflate).Build(),
                   "bad deflate data.\n"});
  cases.push_back({"PackBitsBombInHugeClaim",
                   StripImage(32768, 16384, 8, {PackBitsBomb()}, kPackBits).Build(),
                   "MPB too few codes.\n"});
  // The bombs in a small image: its rows are read, the rest of the strip is left with a warning.
  const std::string allA = "65\t4096\t32\t32\t0\t36.9504\t36.9504\n";
  const std::string square = "4\n0\t0\n0\t64\n64\t64\n64\t0\n";
  cases.push_back({"LzwBombInSmallImage", StripImage(64, 64, 8, {LzwBomb()}, kLzw).Build(),
                   "LZW too many data (warning).\n", allA, square});
  cases.push_back({"PackBitsBombInSmallImage",
                   StripImage(64, 64, 8, {PackBitsBomb()}, kPackBits).Build(),
                   "MPB too many code (warning).\n", allA, square});
  cases.push_back({"DeflateBombInSmallImage",
                   StripImage(64, 64, 8, {ZlibRepeats('A', 4500)}, kDeflate).Build(),
                   "deflate too many data (warning).\n", allA, square});
  // An image exactly as large as the LZW bomb, its end code included, is legitimately read whole.
  cases.push_back({"LzwBombExactly",
                   StripImage(kLzwBombBytes, 1, 8, {LzwBombCodes().Put(257).Bytes()}, kLzw).Build(),
                   "", "65\t7370880\t3.68544e+06\t0.5\t90\t0.577425\t4.25558e+06\n",
                   "4\n0\t0\n0\t1\n7370880\t1\n7370880\t0\n"});
  return cases;
}

void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.name; }

class HostileImages : public testing::TestWithParam<ImageCase> {};

TEST_P(HostileImages, EndWithTheReadersMessageAndSmallMemory) {
  const ImageCase& c = GetParam();
  ASSERT_LT(c.tiff.size(), 8u * 1024);
  TempFile file(c.tiff);
  const std::string err = c.err.empty() ? "" : file.path() + " : " + c.err;
  const bool whole = !c.moments.empty();
  const ToolRun moments = RunTool("labelmoments", {file.path(), "1", "1"});
  EXPECT_EQ(moments.err, err);
  EXPECT_EQ(moments.out, c.moments);
  EXPECT_EQ(moments.status, whole ? 0 : 1);
  ExpectSmall(moments);
  const ToolRun hull = RunTool("labelhull", {file.path(), "65"});
  EXPECT_EQ(hull.err, err);
  EXPECT_EQ(hull.out, c.hull);
  EXPECT_EQ(hull.status, whole ? 0 : 1);
  ExpectSmall(hull);
}

INSTANTIATE_TEST_SUITE_P(Claims, HostileImages, testing::ValuesIn(ImageCases()),
                         [](const testing::TestParamInfo<ImageCase>& row) {
                           return std::string(row.param.name) + std::to_string(row.index);
                         });

// A file of the given size in pieces of 1023 bytes, as the point reader cuts a long line; piece k
// is given by piece(k), and the file ends with one line feed.
template <class Piece>
void WriteLongLine(const std::string& path, std::size_t pieces, Piece piece) {
  std::ofstream out(path, std::ios::binary);
  for (std::size_t k = 0; k < pieces; ++k) {
    std::string text = piece(k);
    text.resize(1023, ' ');
    out << text;
  }
  out << '\n';
}

TEST(HostilePointFiles, HundredMegabyteLineIsReadInPieces) {
  // 102,400 pieces: runs of digits (a huge number, then nothing: one value), blanks, and two
  // pieces that are points, one in 2D and one in 3D.
  TempFile file("");
  const std::size_t pieces = 100 * 1024;
  WriteLongLine(file.path(), pieces, [](std::size_t k) {
    if (k == 60000) return std::string("7 8");
    if (k == 70000) return std::string("\t1 2 3 word");
    return k % 2 == 0 ? std::string(1023, '9') : std::string();
  });
  const ToolRun contour = RunTool("contouraxes", {file.path()});
  EXPECT_EQ(contour.err, "");
  EXPECT_EQ(contour.out, RunTool("contouraxes", {"-"}, {"7 8\n"}).out);
  ExpectSmall(contour);
  const ToolRun mesh = RunTool("meshaxes", {file.path()});
  EXPECT_EQ(mesh.err, "");
  EXPECT_EQ(mesh.out, RunTool("meshaxes", {"-"}, {"1 2 3\n"}).out);
  ExpectSmall(mesh);
}

TEST(HostilePointFiles, HundredMegabytesOfLineFeedsHoldNoPoint) {
  TempFile file("");
  {
    std::ofstream out(file.path(), std::ios::binary);
    const std::string lineFeeds(1 << 20, '\n');
    for (int k = 0; k < 100; ++k) out << lineFeeds;
  }
  for (const std::string tool : {"contouraxes_ls", "meshaxes"}) {
    const ToolRun run = RunTool(tool, {file.path()});
    EXPECT_EQ(run.err, "no point found.\n") << tool;
    EXPECT_EQ(run.status, 1) << tool;
    ExpectSmall(run);
  }
}

// The literal programs of this build, beside bin/.
std::string Literal(const std::string& tool) { return "../literal/literal_" + tool; }

TEST(HostilePointFiles, BinaryGarbageFollowsTheLineRules) {
  // Mostly bytes a number is made of, with line ends, zero bytes and any other byte mixed in, so
  // that some pieces are points and most are not.
  std::mt19937 random(20261217);
  const std::string alphabet = "0123456789 .e-+\t\n\n\r\v\f\0xinfa"s;
  std::string garbage;
  for (int k = 0; k < (1 << 20); ++k) {
    const auto r = random();
    garbage += r % 8 == 0 ? static_cast<char>(r >> 8) : alphabet[(r >> 8) % alphabet.size()];
  }
  TempFile file(garbage);
  for (const auto& [tool, args] :
       {std::pair<std::string, std::vector<std::string>>{"contouraxes_sl", {file.path()}},
        {"contouraxes_ls", {"-", "7"}},
        {"meshaxes_sil", {file.path(), "30"}}}) {
    const ToolRun run = RunTool(tool, args, {args[0] == "-" ? garbage : ""});
    const ToolRun literal = RunTool(Literal(tool), args, {args[0] == "-" ? garbage : ""});
    EXPECT_EQ(run.status, 0) << tool;
    EXPECT_EQ(run.err, literal.err) << tool;
    EXPECT_EQ(run.out, literal.out) << tool;
  }
}

// A point tool under limits on its address space, in steps up a ladder: once a limit lets it read
// the points, every larger one must too, and the smallest that does must be about what the growing
// point arrays need above what the tool needs for a single point. The reader sizes its arrays from
// the file's size first, several times what the points need; when that fails, any array that got
// its share must give it back, or the others cannot grow beside it.
struct LimitLadder {
  std::uint64_t smallest = 0;  // the smallest limit that succeeded; 0 when none did
  std::string lastFailure;     // what the tool wrote under the largest limit below it
  std::string failures;        // the limits above it that failed
};

LimitLadder ClimbLimits(const std::string& tool, const std::vector<std::string>& args,
                        std::uint64_t from, std::uint64_t to, std::uint64_t step) {
  LimitLadder ladder;
  for (std::uint64_t limit = from; limit <= to; limit += step) {
    const ToolRun run = RunTool(tool, args, {"", StdoutTarget::Pipe, limit});
    if (run.status == 0) {
      if (ladder.smallest == 0) ladder.smallest = limit;
    } else if (ladder.smallest == 0) {
      ladder.lastFailure = run.err;
    } else {
      ladder.failures += std::to_string(limit >> 20) + " MiB: " + run.err;
    }
  }
  return ladder;
}

TEST(MemoryLimits, PointToolsSucceedFromWhatTheGrowingArraysNeed) {
  // Under the sanitizers the shadow memory takes address space that no limit can be sized for.
  if (!kMeasuresMemory) GTEST_SKIP() << "address-space limits need a build without sanitizers";
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  struct Case {
    std::string tool;
    std::vector<std::string> args;  // after the file
    int dimension;
  };
  // Lines of about 16 bytes: the file's size bounds the points at five times their count.
  constexpr std::size_t kPoints = 500'000;
  for (const Case& c : {Case{"contouraxes_sl", {"10"}, 2}, Case{"meshaxes_lis", {"30"}, 3}}) {
    SCOPED_TRACE(c.tool);
    std::string text;
    std::mt19937 random(7);
    const auto below = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    char line[64];
    for (std::size_t k = 0; k < kPoints; ++k) {
      const int length = c.dimension == 2
                             ? std::snprintf(line, sizeof line, "%u.%u\t%u.%u\n", below(9000),
                                             below(10), below(9000), below(10))
                             : std::snprintf(line, sizeof line, "%u\t%u\t%u\n", below(900),
                                             below(900), below(900));
      text.append(line, static_cast<std::size_t>(length));
    }
    TempFile one(c.dimension == 2 ? "1 2\n" : "1 2 3\n");
    TempFile many(text);
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), one.path());
    const LimitLadder base = ClimbLimits(c.tool, args, kMiB, 64 * kMiB, kMiB);
    ASSERT_NE(base.smallest, 0u);
    EXPECT_EQ(base.failures, "");
    args[0] = many.path();
    // Up to well past the reservation from the file's size: about 5 points per line of 14 bytes
    // in the plane, 2.4 per line of 12 bytes in space.
    const std::uint64_t points = 8 * static_cast<std::uint64_t>(c.dimension) * kPoints;
    const LimitLadder ladder =
        ClimbLimits(c.tool, args, base.smallest, base.smallest + 6 * points, kMiB);
    EXPECT_EQ(ladder.failures, "");
    EXPECT_EQ(ladder.lastFailure, "memory allocation error.\n");
    ASSERT_NE(ladder.smallest, 0u);
    // Growing by doubling, each array holds 524,288 values, and the last one to grow is held one
    // and a half times while it moves: 1.31 times the values in the plane, 1.22 in space.
    EXPECT_LE(ladder.smallest - base.smallest, points + points / 2 + 2 * kMiB)
        << (base.smallest >> 20) << " MiB for one point, " << (ladder.smallest >> 20)
        << " MiB for all";
  }
}

std::string Le32(std::uint32_t value) {
  std::string bytes;
  for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((value >> shift) & 0xFF);
  return bytes;
}

// labelmoments on 32-bit labels: the records of the labels that occur grow with their number, and
// when they cannot be had the run ends with the message and prints nothing, under the limit that
// lets it measure the same image holding a single label.
TEST(MemoryLimits, WideLabelRecordsThatCannotBeHad) {
  if (!kMeasuresMemory) GTEST_SKIP() << "address-space limits need a build without sanitizers";
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  constexpr std::uint32_t kSide = 1024;
  const auto image = [](bool distinct) {
    std::string strip;
    for (std::uint32_t k = 0; k < kSide * kSide; ++k) strip += Le32(distinct ? k * 2654435761u : 7);
    return StripImage(kSide, kSide, 32, {strip}).Build();
  };
  TempFile one(image(false)), many(image(true));
  const LimitLadder base =
      ClimbLimits("labelmoments", {one.path(), "1", "1"}, 8 * kMiB, 64 * kMiB, kMiB);
  ASSERT_NE(base.smallest, 0u);
  const ToolRun starved =
      RunTool("labelmoments", {many.path(), "1", "1"}, {"", StdoutTarget::Pipe, base.smallest});
  EXPECT_EQ(starved.err, "memory allocation error.\n");
  EXPECT_EQ(starved.out, "");
  EXPECT_EQ(starved.status, 1);
  const ToolRun fed = RunTool("labelmoments", {many.path(), "1", "1"});
  EXPECT_EQ(fed.status, 0);
  EXPECT_EQ(std::count(fed.out.begin(), fed.out.end(), '\n'), kSide * kSide);
}

// One 64-bit sample in a single tile of 16384 x 8192 samples (1 GiB) whose megabyte of stream
// inflates far past the tile's first row: only that row is decoded, the rest of the stream is
// reported as a strip's would be, and the run stays small under an address space far below the
// tile.
TEST(HostileImages, TileBombsAreDecodedDownToTheImage) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  const auto tiled = [](const std::string& stream, std::uint32_t compression) {
    TiffBuilder tiff = StripImage(1, 1, 64, {}, compression).Remove(273).Remove(279);
    const std::uint32_t offset = tiff.Data(stream);
    return tiff.Long(322, 16384)
        .Long(323, 8192)
        .Long(324, offset)
        .Long(325, static_cast<std::uint32_t>(stream.size()))
        .Build();
  };
  LzwCodes tables;
  for (int k = 0; k < 190; ++k) tables = LzwBombCodes('A', tables);
  struct Bomb {
    std::string tiff;
    std::string warning;
  };
  // 1.3 MB of LZW that decodes to 1.4 GB, and 1 MB of Deflate to 165 MB.
  const std::vector<Bomb> bombs{
      {tiled(tables.Bytes(), kLzw), "LZW too many data (warning).\n"},
      {tiled(ZlibRepeats('A', 640000), kDeflate), "deflate too many data (warning).\n"},
  };
  TempFile plain(StripImage(1, 1, 64, {"AAAAAAAA"}).Build());
  const ToolRun expected = RunTool("labelmoments", {plain.path(), "1", "1"});
  ASSERT_EQ(expected.status, 0);
  for (const Bomb& bomb : bombs) {
    EXPECT_GT(bomb.tiff.size(), 1000000u);
    TempFile file(bomb.tiff);
    ToolOptions options;
    if (kMeasuresMemory) options.addressSpaceBytes = 256 * kMiB;
    const ToolRun run = RunTool("labelmoments", {file.path(), "1", "1"}, options);
    EXPECT_EQ(run.err, file.path() + " : " + bomb.warning);
    EXPECT_EQ(run.out, expected.out);
    EXPECT_EQ(run.status, 0);
    ExpectSmall(run);
  }
}

TEST(HostileMeshes, LargestVertexCountStreamsToTheEndOfTheInput) {
  TempFile file("");
  const int vertices = 300000;
  {
    std::ofstream out(file.path(), std::ios::binary);
    out << "ply\nformat binary_little_endian 1.0\nelement vertex 4294967295\nproperty float x\n"
           "property float y\nproperty float z\nelement face 1\nproperty uchar red\n"
           "property uchar green\nproperty uchar blue\nproperty list uchar int vertex_indices\n"
           "end_header\n";
    for (int k = 0; k < vertices; ++k)
      out << Le32(std::bit_cast<std::uint32_t>(static_cast<float>(k))) << Le32(0) << Le32(0);
    out << Le32(0) << "xy";  // a vertex cut short
  }
  const ToolRun run = RunTool("meshtext", {file.path()});
  EXPECT_EQ(run.err, "bad vertex.\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.out.starts_with("4294967295\t1\n0.000000\t0.000000\t0.000000\n"));
  EXPECT_TRUE(run.out.ends_with("\n299999.000000\t0.000000\t0.000000\n"));
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), vertices + 1);
  ExpectSmall(run);
}

// The other tools' lost output is checked with their own tests.
TEST(LostOutput, RemainingAngleSearchToolsGiveTheWriteError) {
  for (const std::string tool : {"meshaxes_sil", "meshaxes_lsi"}) {
    const ToolRun run = RunTool(tool, {"-", "10"}, {"1 2 3\n4 5 7\n", StdoutTarget::DevFull});
    EXPECT_EQ(run.out, "") << tool;
    EXPECT_EQ(run.err, "write error.\n") << tool;
    EXPECT_EQ(run.status, 1) << tool;
  }
}

}  // namespace

}  // namespace shapemeasure
