// End-to-end tests of meshtext: the header matcher, the records, the listing and the failures,
// on MESH files built byte by byte here.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "support/run_tool.hpp"

namespace shapemeasure {

namespace {

// The fixed header with the given counts (as text, so that malformed ones can be written), line
// end and word separator; closing ends the "end_header" line.
std::string Header(const std::string& vertices, const std::string& faces,
                   const std::string& lineEnd = "\n", const std::string& space = " ",
                   const std::string& closing = "\n") {
  // Single blanks mark the places where the separator goes, and the counts are inserted as plain
  // text, so "", "+3" or "4294967296" can be tried without changing the builder.
  const std::vector<std::string> lines = {"ply",
                                          "format binary_little_endian 1.0",
                                          "element vertex " + vertices,
                                          "property float x",
                                          "property float y",
                                          "property float z",
                                          "element face " + faces,
                                          "property uchar red",
                                          "property uchar green",
                                          "property uchar blue",
                                          "property list uchar int vertex_indices",
                                          "end_header"};
  std::string text;
  for (const auto& line : lines) {
    // Every blank of a line is replaced, not just the first. With an empty separator "element
    // vertex 3" becomes "elementvertex3", and with an empty line end too, the next word follows
    // the count directly: "3property".
    for (const char c : line) text += c == ' ' ? space : std::string(1, c);
    // The last line end has its own parameter because the body begins right behind it.
    // EmptyWhitespaceRuns can thus empty the other line ends and still close the header with "\n".
    text += line == "end_header" ? closing : lineEnd;
  }
  return text;
}

// The low byte goes first, so 3 becomes 03 00 00 00. Counts in the header are text; this form
// serves the floats and indices of the body.
std::string Le32(std::uint32_t value) {
  std::string bytes;
  for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((value >> shift) & 0xFF);
  return bytes;
}

// The bit patterns are stored, 12 bytes in all, so negative zero, infinities and subnormals reach
// the file unchanged.
std::string Vertex(float x, float y, float z) {
  return Le32(std::bit_cast<std::uint32_t>(x)) + Le32(std::bit_cast<std::uint32_t>(y)) +
         Le32(std::bit_cast<std::uint32_t>(z));
}

std::string Face(int red, int green, int blue, std::int32_t a, std::int32_t b, std::int32_t c,
                 int count = 3) {
  // The list of characters keeps zero bytes, which a C string would end at. Three indices are
  // written whatever count says, so a count of 4 changes one byte and leaves the record 16 bytes
  // long.
  std::string bytes = {static_cast<char>(red), static_cast<char>(green), static_cast<char>(blue),
                       static_cast<char>(count)};
  // Indices are signed parameters so that -1 can be passed; it is stored as FF FF FF FF.
  return bytes + Le32(static_cast<std::uint32_t>(a)) + Le32(static_cast<std::uint32_t>(b)) +
         Le32(static_cast<std::uint32_t>(c));
}

// Three vertices and two faces. The first vertex's x is stored as 20 00 80 3F: its first byte is
// a blank, right after the header's last line end. The last face uses the index V − 1.
const std::string kBody = std::string("\x20\x00\x80\x3f", 4) +
                          Le32(std::bit_cast<std::uint32_t>(-2.5f)) +
                          Le32(std::bit_cast<std::uint32_t>(1e10f)) + Vertex(0, 0.1f, -0.0f) +
                          Vertex(3, 4, 5) + Face(255, 0, 7, 0, 1, 2) + Face(1, 2, 3, 2, 1, 0);
// The counts come first, then the vertices with six decimals, then the faces with their indices
// before their colours, the reverse of the file's order. The first x, 0x3F800020, is 1 + 32 /
// 2^23, about 1.0000038, and prints as 1.000004; had its first byte been swallowed as a blank of
// the header, the numbers would all be shifted.
const std::string kListing =
    "3\t2\n1.000004\t-2.500000\t10000000000.000000\n0.000000\t0.100000\t-0.000000\n"
    "3.000000\t4.000000\t5.000000\n0\t1\t2\t255\t0\t7\n2\t1\t0\t1\t2\t3\n";

// A row of ToolCase for meshtext alone ("@input" and "@missing" as there).
struct Case {
  // The row holds just the pointer, so the name has to be a string literal or something else that
  // outlives the tests.
  const char* name;
  std::vector<std::string> args;
  std::string input;
  std::string out;
  std::string err;
  int status;
};

// Names the row in a failure message; GoogleTest would otherwise dump the bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Meshtext : public testing::TestWithParam<Case> {};

// The three results are checked one by one, and a mismatch in the output does not hide one in the
// error text or the status.
TEST_P(Meshtext, PrintsExactlyTheExpectedBytes) {
  const Case& c = GetParam();
  const ToolRun run = RunToolCase({c.name, "meshtext", c.args, c.input, c.out, c.err, c.status});
  EXPECT_EQ(run.out, c.out);
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(run.status, c.status);
}

const std::string kMesh = Header("3", "2") + kBody;
// Rows with this message expect no output at all: the header has to match to its end before the
// line of counts is printed. A failing vertex or face, by contrast, leaves that line behind.
const std::string kBadHeader = "bad header.\n";

// The trailing bytes in two rows show that reading stops after the number of faces given in the
// header.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, Meshtext,
    testing::Values(Case{"NoArgument", {}, kMesh, "", "usage : meshtext MESH\n", 1},
                    Case{"TwoArguments", {"@input", "x"}, kMesh, "", "usage : meshtext MESH\n", 1},
                    Case{"MissingFile", {"@missing"}, kMesh, "", "file not found.\n", 1},
                    // The same bytes by name, through "-" and through any argument starting
                    // with a hyphen; bytes after the last face are not read.
                    Case{"ByName", {"@input"}, kMesh + "trailing", kListing, "", 0},
                    Case{"StandardInput", {"-"}, kMesh + "trailing", kListing, "", 0},
                    Case{"HyphenArgument", {"-mesh"}, kMesh, kListing, "", 0}),
    [](const testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

// Offset 36 in CommentLine is the length of the first two lines, 4 + 32, so the comment lands
// before the vertex element. In LargestCount the 32 bytes of the two faces are read on as
// vertices: 24 of them make two vertices of tiny values that print as zeros, and the 8 left over
// are too few for a third. Whitespace is free between the words but not after "end_header", where
// just "\n" or "\r\n" will do.
INSTANTIATE_TEST_SUITE_P(
    Header, Meshtext,
    testing::Values(
        Case{"CrLfLineEnds", {"-"}, Header("3", "2", "\r\n", " ", "\r\n") + kBody, kListing, "", 0},
        Case{"WhitespaceRuns", {"-"}, Header("3", "2", "\n \t\n", "  \t") + kBody, kListing, "", 0},
        // Every space and line end of the text also matches no whitespace at all.
        Case{"EmptyWhitespaceRuns", {"-"}, Header("3", "2", "", "") + kBody, kListing, "", 0},
        Case{"LeadingZeros", {"-"}, Header("003", "0002") + kBody, kListing, "", 0},
        Case{"CommentLine",
             {"-"},
             "ply\nformat binary_little_endian 1.0\ncomment made by hand\n" +
                 Header("3", "2").substr(36) + kBody,
             "",
             kBadHeader,
             1},
        Case{"WrongCase", {"-"}, "PLY" + Header("3", "2").substr(3) + kBody, "", kBadHeader, 1},
        Case{"ZeroVertices", {"-"}, Header("0", "2") + kBody, "", kBadHeader, 1},
        Case{"ZeroFaces", {"-"}, Header("3", "0") + kBody, "", kBadHeader, 1},
        Case{"SignedCount", {"-"}, Header("+3", "2") + kBody, "", kBadHeader, 1},
        Case{"NegativeCount", {"-"}, Header("3", "-2") + kBody, "", kBadHeader, 1},
        Case{"MissingCount", {"-"}, Header("", "2") + kBody, "", kBadHeader, 1},
        Case{"CountAbove32Bits", {"-"}, Header("4294967296", "2") + kBody, "", kBadHeader, 1},
        // The largest count is a header's; the body is then far too short.
        Case{"LargestCount",
             {"-"},
             Header("4294967295", "2") + kBody,
             "4294967295\t2\n1.000004\t-2.500000\t10000000000.000000\n0.000000\t0.100000\t-0."
             "000000\n"
             "3.000000\t4.000000\t5.000000\n0.000000\t0.000000\t0.000000\n"
             "0.000000\t0.000000\t0.000000\n",
             "bad vertex.\n",
             1},
        // Past the face count the header is still held to the fixed text.
        Case{"DepartsAfterFaceCount",
             {"-"},
             Header("3", "2").replace(Header("3", "2").find("red"), 3, "rot") + kBody,
             "",
             kBadHeader,
             1},
        Case{"EndsAfterFaceCount",
             {"-"},
             Header("3", "2").substr(0, Header("3", "2").find("face 2") + 6),
             "",
             kBadHeader,
             1},
        Case{"BlankBeforeLineEnd",
             {"-"},
             Header("3", "2").substr(0, Header("3", "2").size() - 1) + " \n" + kBody,
             "",
             kBadHeader,
             1},
        Case{"CarriageReturnAlone",
             {"-"},
             Header("3", "2").substr(0, Header("3", "2").size() - 1) + "\r" + kBody,
             "",
             kBadHeader,
             1},
        Case{"NoLineEnd",
             {"-"},
             Header("3", "2").substr(0, Header("3", "2").size() - 1),
             "",
             kBadHeader,
             1},
        Case{"Empty", {"-"}, "", "", kBadHeader, 1}),
    [](const testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

// Faces come after the vertices, so a row about a bad face needs this complete set first. The
// small whole numbers print without rounding.
const std::string kThreeVertices = Vertex(1, 2, 3) + Vertex(4, 5, 6) + Vertex(7, 8, 9);
const std::string kThreeVertexLines =
    "1.000000\t2.000000\t3.000000\n4.000000\t5.000000\t6.000000\n7.000000\t8.000000\t9.000000\n";
// A good face goes before the bad one in most face rows, and its line must still be printed. The
// bad one then has the count 4, an index of 3 or -1 with three vertices, or 14 of its 16 bytes.
const std::string kFirstFace = Face(10, 20, 30, 2, 0, 1);
const std::string kFirstFaceLine = "2\t0\t1\t10\t20\t30\n";

// Each failing record leaves the lines before it on standard output.
INSTANTIATE_TEST_SUITE_P(
    Records, Meshtext,
    testing::Values(Case{"VertexCutShort",
                         {"-"},
                         Header("3", "1") + Vertex(1, 2, 3) + Vertex(4, 5, 6) + Le32(0),
                         "3\t1\n1.000000\t2.000000\t3.000000\n4.000000\t5.000000\t6.000000\n",
                         "bad vertex.\n",
                         1},
                    Case{"NoVertexAtAll", {"-"}, Header("3", "1"), "3\t1\n", "bad vertex.\n", 1},
                    Case{"QuadrilateralFace",
                         {"@input"},
                         Header("3", "2") + kThreeVertices + kFirstFace + Face(1, 1, 1, 0, 1, 2, 4),
                         "3\t2\n" + kThreeVertexLines + kFirstFaceLine,
                         "bad face.\n",
                         1},
                    Case{"IndexEqualToVertexCount",
                         {"-"},
                         Header("3", "2") + kThreeVertices + kFirstFace + Face(1, 1, 1, 0, 3, 2),
                         "3\t2\n" + kThreeVertexLines + kFirstFaceLine,
                         "bad face.\n",
                         1},
                    Case{"IndexMinusOne",
                         {"-"},
                         Header("3", "2") + kThreeVertices + kFirstFace + Face(1, 1, 1, 0, 1, -1),
                         "3\t2\n" + kThreeVertexLines + kFirstFaceLine,
                         "bad face.\n",
                         1},
                    Case{"FaceCutShort",
                         {"-"},
                         Header("3", "2") + kThreeVertices + kFirstFace +
                             Face(1, 1, 1, 0, 1, 2).substr(0, 14),
                         "3\t2\n" + kThreeVertexLines + kFirstFaceLine,
                         "bad face.\n",
                         1},
                    Case{"NoFaceAtAll",
                         {"-"},
                         Header("3", "2") + kThreeVertices,
                         "3\t2\n" + kThreeVertexLines,
                         "bad face.\n",
                         1},
                    Case{"NonFiniteVertex",
                         {"-"},
                         Header("1", "1") +
                             Vertex(std::bit_cast<float>(0x7F800000u),
                                    std::bit_cast<float>(0xFF800000u), 1e-45f) +
                             Face(0, 0, 0, 0, 0, 0),
                         "1\t1\ninf\t-inf\t0.000000\n0\t0\t0\t0\t0\t0\n",
                         "",
                         0}),
    [](const testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

TEST(Meshtext, LostOutputIsAWriteError) {
  // The small listing is lost at the final flush; the large one while it is being written.
  std::string large = Header("20000", "1");
  // The lines add up to more than 600000 bytes, far beyond an ordinary stream buffer, so writing
  // fails long before the last line.
  for (int k = 0; k < 20000; ++k) large += Vertex(static_cast<float>(k), 0.5f, -1);
  // The header promises one face, and without it the run would be a bad face instead of a plain
  // loss of output.
  large += Face(0, 0, 0, 0, 1, 2);
  for (const std::string& mesh : {kMesh, large}) {
    for (StdoutTarget target : {StdoutTarget::DevFull, StdoutTarget::Closed}) {
      // Both the full device and the closed stream must end in this message and status 1, even for
      // the small mesh, whose listing may fail no earlier than the flush.
      const ToolRun run = RunTool("meshtext", {"-"}, {mesh, target});
      EXPECT_EQ(run.err, "write error.\n");
      EXPECT_EQ(run.status, 1);
    }
  }
}

// The listing feeds the 3D tools: they take the vertex lines as points and nothing else.
TEST(Meshtext, ListingFeedsThe3DTools) {
  // The listing also has a line of two counts and two face lines of six numbers, which the tools
  // must pass over for the results below to agree.
  const ToolRun listing = RunTool("meshtext", {"-"}, {kMesh});
  ASSERT_EQ(listing.status, 0);
  for (const std::string tool : {"meshaxes", "meshaxes_lis"}) {
    const ToolRun fromListing = RunTool(tool, {"-"}, {listing.out});
    // The points repeat the decimals of the listing, such as 1.000004, and not the stored float,
    // because the tools see nothing but the text. Shorter spellings like -2.5 for -2.500000 stand
    // for the same numbers.
    const ToolRun fromVertices =
        RunTool(tool, {"-"}, {"1.000004 -2.5 10000000000\n0 0.1 -0\n3 4 5\n"});
    // Equal outputs alone would not be enough, since two runs that fail alike also agree.
    EXPECT_EQ(fromListing.status, 0) << tool;
    EXPECT_EQ(fromListing.out, fromVertices.out) << tool;
  }
}

}  // namespace

}  // namespace shapemeasure
