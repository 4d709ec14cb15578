// End-to-end tests of meshpoints: format recognition, PLY in its three encodings with every type
// and property layout, STL binary and ascii, OBJ, and every message, on files built byte by byte
// here.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "support/run_tool.hpp"

namespace shapemeasure {

namespace {

// Builds PLY, STL and OBJ files in memory, runs meshpoints on them and compares standard output,
// standard error and exit status with exact expected values. Value and Bytes encode single
// numbers, Ply puts a header in front of them, and larger builders assemble whole files. Tables of
// Case rows pair such a file with its expected result, and one parameterised test runs the rows of
// every table. Two plain tests at the end call the tool directly, for output that cannot be
// written and for agreement with the listing of meshtext.
enum class Encoding { kAscii, kLittle, kBig };

// The bytes of a binary value of the given size in the encoding's order.
std::string Bytes(std::uint64_t raw, int size, Encoding encoding) {
  std::string bytes;
  for (int k = 0; k < size; ++k) {
    // The shift picks which byte comes next. For 258 (0x0102) in two bytes, little-endian order
    // gives 02 01 and big-endian order 01 02. Bytes above size are dropped, so a sign-extended
    // negative value ends up in two's complement of the requested width.
    const int shift = 8 * (encoding == Encoding::kBig ? size - 1 - k : k);
    bytes += static_cast<char>((raw >> shift) & 0xFF);
  }
  return bytes;
}

// One value of a PLY property type: its ascii word (with a blank after it) or its binary bytes.
std::string Value(const std::string& type, double value, Encoding encoding) {
  if (encoding == Encoding::kAscii) {
    char text[64];
    // Seventeen significant digits are enough to recover any double. A float is rounded first, so
    // 0.1 is written as 0.10000000149011612 and the text stands for the same number as the binary
    // form does. The blank at the end keeps consecutive values apart.
    std::snprintf(text, sizeof text, "%.17g ", type == "float" ? double{float(value)} : value);
    return text;
  }
  if (type == "float") return Bytes(std::bit_cast<std::uint32_t>(float(value)), 4, encoding);
  if (type == "double") return Bytes(std::bit_cast<std::uint64_t>(value), 8, encoding);
  // Whatever is not named here counts as four bytes wide, which is right for int and uint. Alias
  // names such as float32 must not be passed, as they would be encoded as integers.
  const int size = type == "char" || type == "uchar"     ? 1
                   : type == "short" || type == "ushort" ? 2
                                                         : 4;
  // The step through a signed 64-bit integer matters because converting a negative double straight
  // to an unsigned type is undefined. A short of -1 becomes sixteen F digits, of which Bytes keeps
  // the low two bytes, FF FF; the uint maximum 4294967295 also fits.
  return Bytes(static_cast<std::uint64_t>(static_cast<std::int64_t>(value)), size, encoding);
}

// These words go into the header and also into test names, which works because they consist of
// letters and underscores.
const char* FormatName(Encoding encoding) {
  return encoding == Encoding::kAscii    ? "ascii"
         : encoding == Encoding::kLittle ? "binary_little_endian"
                                         : "binary_big_endian";
}

// The declarations must end with a line end, because "end_header" is appended directly after them.
std::string Ply(Encoding encoding, const std::string& declarations) {
  return std::string("ply\nformat ") + FormatName(encoding) + " 1.0\n" + declarations +
         "end_header\n";
}

// A mesh of two vertices with normals and colours, x y z floats, and one face after them.
std::string ColouredPly(Encoding encoding) {
  // The obj_info line stands between two properties of the vertex element, so passing over it must
  // not close the element. Normals and colours make a binary vertex record 27 bytes long, of which
  // the tool prints the first three floats.
  const std::string declarations =
      "comment made by hand\nelement vertex 2\nproperty float x\nproperty float y\n"
      "property float z\nproperty float nx\nproperty float ny\nproperty float nz\n"
      "obj_info scanner 3\nproperty uchar red\nproperty uchar green\nproperty uchar blue\n"
      "element face 1\nproperty list uchar int vertex_indices\n";
  std::string data;
  // 0.1 has no exact float, so it shows the rounding; 1e10 is exact as a float; and -0.0 shows
  // whether the sign of zero survives.
  const double vertices[2][3] = {{0.1, -2.5, 1e10}, {0, 3, -0.0}};
  for (const auto& v : vertices) {
    for (const double c : v) data += Value("float", c, encoding);
    for (int k = 0; k < 3; ++k) data += Value("float", 0.5, encoding);
    for (int k = 0; k < 3; ++k) data += Value("uchar", 200, encoding);
    // Binary records follow one another without a separator; a line end here would shift whatever
    // comes after it.
    if (encoding == Encoding::kAscii) data += "\n";
  }
  // The face is never read: it may be anything.
  return Ply(encoding, declarations) + data + "3 0 1 0\n";
}
const std::string kColouredLines = "0.10000000149011612\t-2.5\t1e+10\n0\t3\t-0\n";

// A vertex of one property of the given type (x) among others of other types, after an element
// whose records hold lists with a count of the count type.
std::string TypedPly(Encoding encoding, const std::string& type, double x,
                     const std::string& countType) {
  // The vertex stores z, x and y in that order with a list between x and y, so the tool has to go
  // by property names and step over a list inside the vertex itself. The first data byte after
  // "end_header\n" belongs to a list count, which the rows with a cut list or a negative count
  // rely on.
  const std::string declarations = "element material 2\nproperty list " + countType +
                                   " short ids\nproperty double shine\nelement vertex 1\n"
                                   "property short z\nproperty " +
                                   type + " x\nproperty list uint float weights\nproperty int y\n";
  std::string data;
  // The two records hold lists of 2 and 3 shorts, so they differ in length. With a uchar count
  // they take 1 + 4 + 8 = 13 and 1 + 6 + 8 = 15 bytes, and the start of the vertex can be found
  // only by reading the counts.
  for (int record = 0; record < 2; ++record) {
    data += Value(countType, 2 + record, encoding);
    for (int k = 0; k < 2 + record; ++k) data += Value("short", -1, encoding);
    data += Value("double", 1e300, encoding);
  }
  // The two weights, 1 and 2, come between x and y. If their list were passed over wrongly, y
  // would not come out as 9.
  data += Value("short", -7, encoding) + Value(type, x, encoding) + Value("uint", 2, encoding) +
          Value("float", 1, encoding) + Value("float", 2, encoding) + Value("int", 9, encoding);
  return Ply(encoding, declarations) + data;
}

std::string Le32(std::uint32_t value) { return Bytes(value, 4, Encoding::kLittle); }
std::string LeFloat(float value) { return Le32(std::bit_cast<std::uint32_t>(value)); }

// A binary STL file of the given facets (nine coordinates each) and header text.
std::string BinaryStl(const std::vector<std::vector<float>>& facets, const std::string& header,
                      std::uint32_t count) {
  // The header text may have at most 80 characters, since the padding length is an unsigned
  // difference. The count then lies at offset 80 and the facets start at 84.
  std::string bytes = header + std::string(80 - header.size(), ' ') + Le32(count);
  for (const auto& facet : facets) {
    // A facet takes 50 bytes: 12 for the normal, 36 for the nine coordinates and 2 at the end. Two
    // facets make a file of 84 + 100 = 184 bytes.
    bytes += LeFloat(0) + LeFloat(0) + LeFloat(1);
    for (const float c : facet) bytes += LeFloat(c);
    bytes += std::string(2, '\0');
  }
  return bytes;
}
const std::vector<std::vector<float>> kTwoFacets = {{0, 0, 0, 1, 0, 0, 0, 0.1f, 0},
                                                    {1, 0, 0, 1, 1, 0, -2, 0, 3}};
// The vertices come out facet by facet and are not merged, so 1 0 0 appears twice. The ascii file
// is held to these lines too, which means its 0.1 must be rounded to a float as the binary one is.
const std::string kFacetLines =
    "0\t0\t0\n1\t0\t0\n0\t0.10000000149011612\t0\n1\t0\t0\n1\t1\t0\n-2\t0\t3\n";

// The first facet is spread over lines and the second stands on one, so line ends count as mere
// blanks. The second also writes numbers as +1 and 3e0, and text follows the endsolid line.
const std::string kAsciiStl =
    "solid part 7\n"
    " facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n   vertex 0 0.1 0\n"
    "  endloop\n endfacet\n"
    "facet normal 0 0 1 outer loop vertex 1 0 0 vertex +1 1 0 vertex -2 0 3e0 endloop endfacet\n"
    "endsolid part 7\nnot read\n";

// The vn and vt lines begin with a v but are no vertices. The real ones mix line ends, tabs and
// double blanks, and one has a fourth number and a comment after it. OBJ coordinates stay doubles:
// 0.1 prints as 0.1 and 1e300 does not overflow.
const std::string kObj =
    "# exported\r\nmtllib a.mtl\no thing\nv 1 2 3\r\nvn 0 0 1\nvt 0.5 0.5\n"
    "v 0.1 -4 1e300 1.0 # with w\n\nf 1 2 1\nv\t7  8\t9\n";
const std::string kObjLines = "1\t2\t3\n0.1\t-4\t1e+300\n7\t8\t9\n";

// A row of the tables: meshpoints run on an input, and what it must print and return.
struct Case {
  // The name becomes part of the test's name, so it may hold only letters, digits and underscores
  // and must be unique within its table.
  std::string name;
  std::vector<std::string> args;  // "@input" and "@missing" as in ToolCase
  std::string input;
  std::string out, err;  // the exact bytes of standard output and standard error
  int status;
};

// The fixture holds no state; it ties the tables to the single TEST_P. The prefix of each table
// goes in front of the suite name, which keeps the rows apart from the plain tests called
// Meshpoints.
class Meshpoints : public testing::TestWithParam<Case> {};

TEST_P(Meshpoints, PrintsExactlyTheExpectedBytes) {
  const Case& c = GetParam();
  const ToolRun run =
      RunToolCase({c.name.c_str(), "meshpoints", c.args, c.input, c.out, c.err, c.status});
  // Tying the three results into one comparison makes a mismatch show the output, the error text
  // and the status together.
  EXPECT_EQ(std::tie(run.out, run.err, run.status), std::tie(c.out, c.err, c.status));
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failure would dump the raw bytes of the row.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string RowName(const testing::TestParamInfo<Case>& row) { return row.param.name; }

// A vertex record must be there in full, even past its coordinates. In BinaryCutInsideVertex the
// cut removes five bytes, the three colours and half of nz; x, y and z of the second vertex are
// whole, yet it is refused. A list before the vertices that is cut short or has the count -1 gives
// the same message, with nothing printed.
const std::string kBadVertex = "bad vertex.\n";

// A wrong number of arguments is refused with the usage line although a good mesh is supplied. An
// argument that merely starts with a hyphen, such as "-mesh", reads standard input just as "-"
// does.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, Meshpoints,
    testing::Values(
        Case{"NoArgument", {}, kObj, "", "usage : meshpoints file\n", 1},
        Case{"TwoArguments", {"@input", "x"}, kObj, "", "usage : meshpoints file\n", 1},
        Case{"MissingFile", {"@missing"}, kObj, "", "file not found.\n", 1},
        Case{"ByName", {"@input"}, ColouredPly(Encoding::kLittle), kColouredLines, "", 0},
        Case{"StandardInput", {"-"}, ColouredPly(Encoding::kLittle), kColouredLines, "", 0},
        Case{"HyphenArgument", {"-mesh"}, ColouredPly(Encoding::kLittle), kColouredLines, "", 0}),
    RowName);

// The same mesh in each encoding gives the same lines; every scalar type reaches its exact value
// at every position, behind an element of lists whose count type decides their length.
std::vector<Case> PlyEncodingCases() {
  std::vector<Case> cases;
  struct Typed {
    const char* type;
    double value;
    const char* text;
  };
  // The integer values are the lowest of each signed type and the highest of each unsigned one, so
  // a wrong sign or width changes the text: 255 read as a signed byte would print -1. The value
  // 0.1 tells float from double, since only the float picks up extra digits.
  const Typed typed[] = {{"char", -128, "-128"},
                         {"uchar", 255, "255"},
                         {"short", -32768, "-32768"},
                         {"ushort", 65535, "65535"},
                         {"int", -2147483648.0, "-2147483648"},
                         {"uint", 4294967295.0, "4294967295"},
                         {"float", 0.1, "0.10000000149011612"},
                         {"double", 0.1, "0.1"}};
  // Each encoding gives one coloured mesh and 8 types times 3 count types, so the table has 3 * (1
  // + 24) = 75 rows. Format, type and count type together keep the names distinct.
  for (const Encoding encoding : {Encoding::kAscii, Encoding::kLittle, Encoding::kBig}) {
    const std::string format = FormatName(encoding);
    cases.push_back(
        {"Coloured_" + format, {"@input"}, ColouredPly(encoding), kColouredLines, "", 0});
    for (const Typed& t : typed) {
      for (const char* countType : {"uchar", "ushort", "int"}) {
        cases.push_back({format + "_" + t.type + "_count_" + countType,
                         {"-"},
                         TypedPly(encoding, t.type, t.value, countType),
                         std::string(t.text) + "\t9\t-7\n",
                         "",
                         0});
      }
    }
  }
  return cases;
}
INSTANTIATE_TEST_SUITE_P(PlyEncodings, Meshpoints, testing::ValuesIn(PlyEncodingCases()), RowName);

// The element line and each property line are 17 characters long, line end included. Rows use this
// to swap the element line, with substr(17), or to drop the z line, by cutting 17 from the end.
const std::string kXyz = "element vertex 1\nproperty float x\nproperty float y\nproperty float z\n";
// Twelve zero bytes are one complete vertex of three floats, so a header accepted by mistake would
// print a point instead of failing for lack of data.
const std::string kOneVertex = std::string(12, '\0');

// The expected output is empty: a header must be refused before any point is printed.
Case HeaderCase(const std::string& name, const std::string& header, const std::string& what) {
  return {name, {"-"}, header + kOneVertex, "", "bad header: " + what + ".\n", 1};
}

// In CrLfAndAliasTypes the bytes after the float are FF, which is -1 as int8, and 01 01, which is
// 257 as uint16. The limits are tested just outside: -1 and 4294967296 are refused as counts,
// while 0 is accepted and prints nothing. Keywords are case-sensitive, and x, y and z must each
// occur once and as a scalar.
INSTANTIATE_TEST_SUITE_P(
    PlyHeader, Meshpoints,
    testing::Values(
        Case{"CrLfAndAliasTypes",
             {"-"},
             "ply\r\nformat  binary_little_endian\t1.0\r\nelement vertex 1\r\nproperty float32 "
             "x\r\nproperty int8 y\r\nproperty uint16 z\r\nend_header\r\n" +
                 LeFloat(1.5f) + "\xff\x01\x01",
             "1.5\t-1\t257\n",
             "",
             0},
        Case{"VertexCountZero",
             {"-"},
             Ply(Encoding::kLittle,
                 "element vertex 0\nproperty float x\nproperty float y\n"
                 "property float z\n"),
             "",
             "",
             0},
        HeaderCase("NoFormatLine", "ply\n" + kXyz + "end_header\n", "no format line"),
        HeaderCase("UnknownEncoding", "ply\nformat binary 1.0\n" + kXyz + "end_header\n",
                   "unknown format"),
        HeaderCase("UnknownVersion", "ply\nformat ascii 2.0\n" + kXyz + "end_header\n",
                   "unknown format"),
        HeaderCase("ElementWithoutCount",
                   Ply(Encoding::kLittle, "element vertex\nproperty float x\n"),
                   "bad element line"),
        HeaderCase("NegativeCount", Ply(Encoding::kLittle, "element vertex -1\n" + kXyz.substr(17)),
                   "count out of range"),
        HeaderCase("CountAbove32Bits",
                   Ply(Encoding::kLittle, "element vertex 4294967296\n" + kXyz.substr(17)),
                   "count out of range"),
        HeaderCase("PropertyWithoutName", Ply(Encoding::kLittle, kXyz + "property float\n"),
                   "bad property line"),
        HeaderCase("ListWithoutItemType", Ply(Encoding::kLittle, kXyz + "property list uchar n\n"),
                   "bad property line"),
        HeaderCase("PropertyFirst", Ply(Encoding::kLittle, "property float x\n" + kXyz),
                   "property outside an element"),
        HeaderCase("UnknownType", Ply(Encoding::kLittle, kXyz + "property float16 w\n"),
                   "unknown type"),
        HeaderCase("FloatListCount",
                   Ply(Encoding::kLittle, kXyz + "element face 1\nproperty list float int i\n"),
                   "unknown type"),
        HeaderCase("UnknownKeyword", Ply(Encoding::kLittle, kXyz + "elements face 1\n"),
                   "unknown line"),
        HeaderCase("WrongCase", Ply(Encoding::kLittle, kXyz + "END_HEADER\n"), "unknown line"),
        HeaderCase("LongLine",
                   Ply(Encoding::kLittle, kXyz + "property float " + std::string(5000, 'w') + "\n"),
                   "line too long"),
        HeaderCase("NoEndHeader", "ply\nformat ascii 1.0\n" + kXyz, "no end_header"),
        HeaderCase("NoVertexElement", Ply(Encoding::kLittle, "element face 1\n"),
                   "no vertex element"),
        HeaderCase("TwoVertexElements", Ply(Encoding::kLittle, kXyz + kXyz),
                   "repeated vertex element"),
        HeaderCase("NoZ", Ply(Encoding::kLittle, kXyz.substr(0, kXyz.size() - 17)),
                   "no x, y and z vertex properties"),
        HeaderCase("XTwice", Ply(Encoding::kLittle, kXyz + "property float x\n"),
                   "no x, y and z vertex properties"),
        HeaderCase("ZAsList",
                   Ply(Encoding::kLittle,
                       "element vertex 1\nproperty float x\n"
                       "property float y\nproperty list uchar float z\n"),
                   "no x, y and z vertex properties"),
        // A comment of any length is passed over.
        Case{"LongComment",
             {"-"},
             Ply(Encoding::kAscii, "comment " + std::string(100000, 'c') + "\n" + kXyz) + "1 2 3",
             "1\t2\t3\n",
             "",
             0}),
    RowName);

// Each failing vertex leaves the lines before it on standard output.
INSTANTIATE_TEST_SUITE_P(
    PlyData, Meshpoints,
    testing::Values(
        Case{"BinaryCutInsideVertex",
             {"@input"},
             ColouredPly(Encoding::kLittle)
                 .substr(0, ColouredPly(Encoding::kLittle).find("3 0 1 0\n") - 5),
             "0.10000000149011612\t-2.5\t1e+10\n",
             kBadVertex,
             1},
        Case{
            "CutInsideListBeforeVertices",
            {"-"},
            TypedPly(Encoding::kBig, "float", 1, "uchar")
                .substr(0, TypedPly(Encoding::kBig, "float", 1, "uchar").find("end_header\n") + 14),
            "",
            kBadVertex,
            1},
        Case{"NegativeListCount",
             {"-"},
             TypedPly(Encoding::kLittle, "float", 1, "int")
                 .replace(TypedPly(Encoding::kLittle, "float", 1, "int").find("end_header\n") + 11,
                          4, Le32(0xFFFFFFFF)),
             "",
             kBadVertex,
             1},
        Case{"AsciiNotANumber",
             {"-"},
             Ply(Encoding::kAscii, kXyz.substr(0, 17).replace(15, 1, "2") + kXyz.substr(17)) +
                 "1 2 3\n1 x 3\n",
             "1\t2\t3\n",
             kBadVertex,
             1},
        Case{"AsciiIntegerOutOfRange",
             {"-"},
             Ply(Encoding::kAscii,
                 "element vertex 1\nproperty uchar x\nproperty float y\nproperty float z\n") +
                 "256 0 0\n",
             "",
             kBadVertex,
             1},
        Case{"AsciiFloatPropertyIsRounded",
             {"-"},
             Ply(Encoding::kAscii, kXyz) + "0.1 16777217 0.3\n",
             "0.10000000149011612\t16777216\t0.30000001192092896\n",
             "",
             0},
        Case{"AsciiCutShort", {"-"}, Ply(Encoding::kAscii, kXyz) + "1 2", "", kBadVertex, 1}),
    RowName);

// In BinaryCutShort the file ends 20 bytes into the second facet: after its normal and two of the
// three coordinates of its first vertex. The first facet's lines remain. The ascii rows show that
// vertices are printed as they are read, not facet by facet: AsciiMissingKeyword prints three
// points before the absent endloop is reported, and as a bad vertex.
INSTANTIATE_TEST_SUITE_P(
    Stl, Meshpoints,
    testing::Values(
        // Binary although its header starts with "solid".
        Case{"BinaryWithSolidHeader",
             {"@input"},
             BinaryStl(kTwoFacets, "solid by size", 2),
             kFacetLines,
             "",
             0},
        Case{"BinaryThroughPipe",
             {"-"},
             BinaryStl(kTwoFacets, "binary", 2) + "after the count",
             kFacetLines,
             "",
             0},
        Case{"BinaryCutShort",
             {"@input"},
             BinaryStl(kTwoFacets, "binary", 2).substr(0, 84 + 50 + 20),
             "0\t0\t0\n1\t0\t0\n0\t0.10000000149011612\t0\n",
             kBadVertex,
             1},
        Case{"BinaryNoFacets", {"@input"}, BinaryStl({}, "solid empty", 0), "", "", 0},
        Case{"Ascii", {"@input"}, kAsciiStl, kFacetLines, "", 0},
        Case{"AsciiThroughPipe", {"-"}, kAsciiStl, kFacetLines, "", 0},
        Case{"AsciiWithoutEndsolid",
             {"-"},
             kAsciiStl.substr(0, kAsciiStl.find("endsolid")),
             kFacetLines,
             "",
             0},
        Case{"AsciiBadNumber",
             {"-"},
             "solid\nfacet normal 0 0 1 outer loop vertex 1 2 3 vertex 1 2 three",
             "1\t2\t3\n",
             kBadVertex,
             1},
        Case{"AsciiMissingKeyword",
             {"-"},
             "solid\nfacet normal 0 0 1 outer loop vertex 1 2 3 vertex 1 2 3 vertex 1 2 3 endfacet",
             "1\t2\t3\n1\t2\t3\n1\t2\t3\n",
             kBadVertex,
             1},
        Case{"AsciiCutInsideFacet",
             {"-"},
             "solid\nfacet normal 0 0 1 outer loop vertex 1 2 3\n",
             "1\t2\t3\n",
             kBadVertex,
             1}),
    RowName);

// A vertex takes three or four numbers; two or five are refused. In NumberForms the shorter text
// wins and fixed form wins a tie: 100000 becomes 1e+05 (5 characters against 6), while 10000 and
// 1e+04 are equally long, so 10000 stays. 9007199254740993 is 2^53 + 1, halfway between two
// doubles, and rounds to the even one, 9007199254740992.
INSTANTIATE_TEST_SUITE_P(
    Obj, Meshpoints,
    testing::Values(Case{"Vertices", {"@input"}, kObj, kObjLines, "", 0},
                    Case{"VerticesThroughPipe", {"-"}, kObj, kObjLines, "", 0},
                    Case{"TwoCoordinates", {"-"}, "v 1 2 3\nv 1 2\n", "1\t2\t3\n", kBadVertex, 1},
                    Case{"FiveCoordinates", {"-"}, "v 1 2 3 4 5\n", "", kBadVertex, 1},
                    Case{"NotANumber", {"-"}, "g x\nv 1 2 z\n", "", kBadVertex, 1},
                    Case{"NoVertex", {"-"}, "o empty\n", "", "", 0},
                    // Every kind of text a coordinate can take: the values that std::to_chars
                    // writes itself (infinities, NaNs, zeros, subnormals, integers from 2^53 in
                    // fixed form with their exact digits) and both forms either side of a tie.
                    Case{"NumberForms",
                         {"-"},
                         "v inf -inf nan\nv -nan 5e-324 -0\n"
                         "v 9007199254740993 1e22 123456789012345678901\n"
                         "v 100000 0.0001 0.00012\nv 10000 0.001 -1.5e-7\n",
                         "inf\t-inf\tnan\n-nan\t5e-324\t-0\n"
                         "9007199254740992\t1e+22\t123456789012345683968\n"
                         "1e+05\t1e-04\t0.00012\n10000\t0.001\t-1.5e-07\n",
                         "",
                         0}),
    RowName);

// In BinaryFileOfAnotherSize the count is 1, which calls for 84 + 50 = 134 bytes, but the file has
// 204. Being too short is treated differently: BinaryCutShort is still taken for an STL file and
// fails at a vertex. OnlyComments differs from the OBJ row NoVertex in having no statement at all,
// so its format stays unknown.
INSTANTIATE_TEST_SUITE_P(
    Recognition, Meshpoints,
    testing::Values(
        Case{"Empty", {"-"}, "", "", "unknown mesh format.\n", 1},
        Case{"Text", {"@input"}, "hello world\n", "", "unknown mesh format.\n", 1},
        Case{"OnlyComments", {"-"}, "# v 1 2 3\n\n", "", "unknown mesh format.\n", 1},
        Case{"ShortBinary", {"-"}, std::string("\0\1\2", 3), "", "unknown mesh format.\n", 1},
        // A binary file whose size is not that of its facet count (an image named by mistake)
        // is no STL, whatever its first bytes.
        Case{"BinaryFileOfAnotherSize",
             {"@input"},
             "II*" + std::string(77, '\0') + std::string("\1\0\0\0", 4) + std::string(120, '\7'),
             "",
             "unknown mesh format.\n",
             1},
        Case{"PlyWithoutLineEnd", {"-"}, "ply", "", "unknown mesh format.\n", 1},
        // "solidity" is no "solid" word: it is no STL, and no OBJ statement either.
        Case{"SolidPrefix", {"-"}, "solidity\nv 1 2 3\n", "", "unknown mesh format.\n", 1}),
    RowName);

TEST(Meshpoints, LostOutputIsAWriteError) {
  // The small output is lost at the final flush; the large one while it is being written.
  std::string large = Ply(Encoding::kLittle,
                          "element vertex 20000\nproperty float x\n"
                          "property float y\nproperty float z\n");
  // The points come to about 249000 bytes of output, too much to sit in an ordinary stream buffer
  // until the end.
  for (int k = 0; k < 20000; ++k) large += LeFloat(float(k)) + LeFloat(0.5f) + LeFloat(-1);
  for (const std::string& mesh : {ColouredPly(Encoding::kLittle), large}) {
    for (StdoutTarget target : {StdoutTarget::DevFull, StdoutTarget::Closed}) {
      // The tool is run directly because a Case has no field for where standard output goes. A
      // full device and a closed stream must both lead to the same message and status.
      const ToolRun run = RunTool("meshpoints", {"-"}, {mesh, target});
      EXPECT_EQ(run.err, "write error.\n");
      EXPECT_EQ(run.status, 1);
    }
  }
}

// The point lines feed the 3D tools with the file's exact vertices: on a MESH file whose floats
// are exact in six decimals, the box from meshpoints is the box from meshtext's listing.
TEST(Meshpoints, FeedsThe3DToolsAsMeshtextDoes) {
  // The header follows the fixed text that meshtext demands, including the face element, because
  // meshtext refuses a face count of zero.
  std::string mesh =
      "ply\nformat binary_little_endian 1.0\nelement vertex 7\nproperty float x\n"
      "property float y\nproperty float z\nelement face 1\nproperty uchar red\n"
      "property uchar green\nproperty uchar blue\nproperty list uchar int vertex_indices\n"
      "end_header\n";
  // The fractions are multiples of 1/64 = 0.015625, which six decimals write exactly. A value such
  // as 0.1f would reach the tools as 0.100000 from meshtext but as 0.10000000149011612 from
  // meshpoints.
  const float coordinates[7][3] = {
      {0.015625f, 2.5f, -1},  {3.75f, -0.5f, 2.125f},  {-1.25f, 1, 0.25f},        {2, 2, 2},
      {0.5f, -3.0625f, 1.5f}, {-2.5f, 0.125f, -0.75f}, {1.375f, 4.5f, -2.015625f}};
  for (const auto& v : coordinates) mesh += LeFloat(v[0]) + LeFloat(v[1]) + LeFloat(v[2]);
  // The four bytes are the colours 1, 2, 3 and the index count 3; the indices 0, 1 and 2 follow.
  mesh += std::string("\x01\x02\x03\x03", 4) + Le32(0) + Le32(1) + Le32(2);
  const TempFile file(mesh);
  const ToolRun points = RunTool("meshpoints", {file.path()});
  const ToolRun listing = RunTool("meshtext", {file.path()});
  ASSERT_EQ(points.status, 0);
  ASSERT_EQ(listing.status, 0);
  for (const std::string tool : {"meshaxes_lis", "meshaxes"}) {
    const ToolRun fromPoints = RunTool(tool, {"-"}, {points.out});
    const ToolRun fromListing = RunTool(tool, {"-"}, {listing.out});
    EXPECT_EQ(fromPoints.status, 0) << tool;
    // Two empty outputs would be equal as well, so the comparison below proves something only if
    // there is output.
    EXPECT_FALSE(fromPoints.out.empty()) << tool;
    EXPECT_EQ(fromPoints.out, fromListing.out) << tool;
  }
}

}  // namespace

}  // namespace shapemeasure
