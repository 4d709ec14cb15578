// End-to-end tests of labelmoments and labelhull on TIFF files written by libtiff: command line,
// order of the checks, exact output bytes and exit status.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <memory>
#include <string>
#include <vector>

#include "support/libtiff_writer.hpp"
#include "support/run_tool.hpp"
#include "support/tiff_builder.hpp"

namespace shapemeasure {

namespace {

// A label image written by libtiff; rows of digits give the labels.
struct Image {
  // One string per row, one digit per pixel. The width is taken from the first row alone, so there
  // must be at least one row and all rows must have the same length.
  std::vector<std::string> rows;
  // The digits must fit this depth: at 1 bit only 0 and 1 can be stored.
  std::uint16_t bits = 8;
  std::uint16_t compression = COMPRESSION_LZW;
  // As in the TIFF standard, 1 stores the samples as they are and 2 stores horizontal differences.
  std::uint16_t predictor = 1;
};

std::unique_ptr<TempFile> Write(const Image& image) {
  // The file is held by pointer so that the object, and with it the path, lives as long as the
  // caller needs it. It starts empty and libtiff then writes to the path.
  auto file = std::make_unique<TempFile>("");
  // The values are positional, so they must follow the field order of TiffLayout. The casts are
  // needed because braces refuse to narrow a size_t to 32 bits.
  TiffLayout layout{image.compression,
                    image.predictor,
                    1,
                    false,
                    image.bits,
                    static_cast<std::uint32_t>(image.rows[0].size()),
                    static_cast<std::uint32_t>(image.rows.size()),
                    2};
  std::vector<std::uint16_t> samples;
  // A digit becomes its value, '3' giving label 3, so these images can hold labels 0 to 9 only.
  for (const auto& row : image.rows)
    for (char c : row) samples.push_back(static_cast<std::uint16_t>(c - '0'));
  // An EXPECT, since ASSERT returns without a value and cannot stand in a function that returns
  // one. A failed write is recorded and the test runs on.
  EXPECT_TRUE(WriteWithLibtiff(file->path(), layout, samples));
  return file;
}

// "@image" in the arguments stands for the image's path, "@missing" for a path with no file.
struct Case {
  // Ends up in the test's name by way of CaseName, so it must be unique within its list and made
  // of letters, digits and underscores.
  const char* name;
  std::string tool;
  Image image;
  std::vector<std::string> args;
  std::string out;
  std::string err;  // "@path" stands for the image's path
  int status;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failure would show the raw bytes of the object instead of the name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class LabelTools : public testing::TestWithParam<Case> {};

// Replaces every occurrence. The search starts again from the beginning after each replacement, so
// the new text must not contain the old one, or the loop would not end.
std::string Substitute(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at; (at = text.find(from)) != std::string::npos;)
    text.replace(at, from.size(), to);
  return text;
}

TEST_P(LabelTools, PrintExactlyTheExpectedBytes) {
  const Case& c = GetParam();
  const auto file = Write(c.image);
  std::vector<std::string> args;
  // A placeholder counts only when it is the whole argument; anything else is passed on unchanged.
  for (const auto& a : c.args)
    args.push_back(a == "@image" ? file->path() : a == "@missing" ? MissingPath() : a);
  const ToolRun run = RunTool(c.tool, args);
  EXPECT_EQ(run.out, c.out);
  // MissingPath() is called here as well as for the arguments, so it has to give the same path
  // each time.
  EXPECT_EQ(run.err,
            Substitute(Substitute(c.err, "@path", file->path()), "@missing", MissingPath()));
  EXPECT_EQ(run.status, c.status);
}

// Label 0 is a label like the others, not background: this single pixel is measured and printed.
const Image kDot{{"0"}};
const Image kPair{{"11"}};
// Labels 0 and 1 lie on opposite diagonals, which tells the direction of the angle: 45 for label
// 0, rising to the right, and 135 for label 1, falling to the right.
const Image kDiagonal{{"10", "01"}};
// Labels 0, 1 and 3: absent values print no line, 0 prints like any other.
const Image kLabels{{"0111", "0133", "0003"}};
const Image kThreeRows{{"0110", "1111", "0100"}};

// An expected line holds label, pixel count, centroid x and y, angle in degrees, and the shorter
// and longer axis. An axis is twice the root of the variance, each pixel counted as a filled
// rectangle: one unit pixel gives 2·sqrt(1/12) = 0.57735, two in a row 2·sqrt(4/12) = 1.1547. The
// angle is 0 along y and 90 along x. A square pixel has no longer axis, yet its angle is fixed
// too: 0 in OnePixel, 90 for label 0 in OneBitImage.
std::vector<Case> MomentCases() {
  // The argument count is checked before the file is opened: TooManyArguments names a missing file
  // and still expects the usage line.
  const std::string usage = "usage : labelmoments TIFF unitX unitY\n";
  return {
      {"TooFewArguments", "labelmoments", kDot, {"@image", "1"}, "", usage, 1},
      {"TooManyArguments", "labelmoments", kDot, {"@missing", "1", "1", "1"}, "", usage, 1},
      {"MissingFile",
       "labelmoments",
       kDot,
       {"@missing", "1", "1"},
       "",
       "@missing : file not found.\n",
       1},
      // The image is read before the unit lengths are looked at.
      {"ImageBeforeUnits",
       "labelmoments",
       kDot,
       {"@missing", "0", "0"},
       "",
       "@missing : file not found.\n",
       1},
      {"ZeroUnitX", "labelmoments", kDot, {"@image", "0", "1"}, "", "bad unit length.\n", 1},
      {"NegativeUnitY", "labelmoments", kDot, {"@image", "1", "-1"}, "", "bad unit length.\n", 1},
      {"WordUnit", "labelmoments", kDot, {"@image", "abc", "1"}, "", "bad unit length.\n", 1},
      {"InfiniteUnit", "labelmoments", kDot, {"@image", "inf", "1"}, "", "bad unit length.\n", 1},
      {"NanUnit", "labelmoments", kDot, {"@image", "1", "nan"}, "", "bad unit length.\n", 1},
      {"OnePixel",
       "labelmoments",
       kDot,
       {"@image", "1", "1"},
       "0\t1\t0.5\t0.5\t0\t0.57735\t0.57735\n",
       "",
       0},
      {"TwoPixelsInARow",
       "labelmoments",
       kPair,
       {"@image", "1", "1"},
       "1\t2\t1\t0.5\t90\t0.57735\t1.1547\n",
       "",
       0},
      // Trailing text after a unit is ignored: 2mm is 2.
      {"OneWidePixel",
       "labelmoments",
       kDot,
       {"@image", "2mm", "1"},
       "0\t1\t1\t0.5\t90\t0.57735\t1.1547\n",
       "",
       0},
      {"Diagonal",
       "labelmoments",
       kDiagonal,
       {"@image", "1", "1"},
       "0\t2\t1\t1\t45\t0.57735\t1.52753\n1\t2\t1\t1\t135\t0.57735\t1.52753\n",
       "",
       0},
      {"AscendingLabels",
       "labelmoments",
       Image{kLabels.rows, 16, COMPRESSION_LZW, 2},
       {"@image", "0.5", "2"},
       "0\t5\t0.55\t3.8\t172.567\t0.731759\t3.42946\n"
       "1\t4\t1.125\t1.5\t11.4168\t0.787005\t2.11773\n"
       "3\t3\t1.58333\t3.66667\t174.512\t0.512695\t2.22072\n",
       "",
       0},
      {"OneBitImage",
       "labelmoments",
       Image{{"10", "11"}, 1, COMPRESSION_PACKBITS},
       {"@image", "1", "1"},
       "0\t1\t1.5\t0.5\t90\t0.57735\t0.57735\n1\t3\t0.833333\t1.16667\t135\t0.881917\t1.29099\n",
       "",
       0},
  };
}

// The first line is the number of vertices, then come x and y of pixel corners, from the top of
// the left side down and back up the right. The pixel in column 1, row 1 thus gives 1 1, 1 2, 2 2,
// 2 1. An empty selection is no error: it prints 0 and exits with 0.
std::vector<Case> HullCases() {
  // A range may lack either end, so "-" alone selects every label. The limit does not follow the
  // bit depth here: with 8-bit images 65535 is accepted and 65536 refused.
  const std::string usage = "usage : labelhull orgTIFF rangeList\n";
  return {
      {"TooFewArguments", "labelhull", kDot, {"@image"}, "", usage, 1},
      {"TooManyArguments", "labelhull", kDot, {"@image", "1", "2"}, "", usage, 1},
      // The image is read before the range list is parsed.
      {"ImageBeforeRangeList",
       "labelhull",
       kDot,
       {"@missing", "x"},
       "",
       "@missing : file not found.\n",
       1},
      {"BadRangeList", "labelhull", kDot, {"@image", "1 ,2"}, "", "bad range list.\n", 1},
      {"ValueAboveLimit", "labelhull", kDot, {"@image", "65536"}, "", "bad range list.\n", 1},
      {"NothingSelected", "labelhull", kLabels, {"@image", "2,4-65535"}, "0\n", "", 0},
      {"EmptyRangeList", "labelhull", kLabels, {"@image", ""}, "0\n", "", 0},
      {"SinglePixel",
       "labelhull",
       Image{{"000", "020"}},
       {"@image", "2"},
       "4\n1\t1\n1\t2\n2\t2\n2\t1\n",
       "",
       0},
      {"ThreeRows",
       "labelhull",
       kThreeRows,
       {"@image", "1"},
       "8\n1\t0\n0\t1\n0\t2\n1\t3\n2\t3\n4\t2\n4\t1\n3\t0\n",
       "",
       0},
      {"UnionOfLabels",
       "labelhull",
       Image{kLabels.rows, 16, COMPRESSION_PACKBITS},
       {"@image", "1,3"},
       "5\n1\t0\n1\t2\n3\t3\n4\t3\n4\t0\n",
       "",
       0},
      {"EveryLabel",
       "labelhull",
       Image{kLabels.rows, 4, COMPRESSION_NONE},
       {"@image", "-"},
       "4\n0\t0\n0\t3\n4\t3\n4\t0\n",
       "",
       0},
  };
}

std::string CaseName(const testing::TestParamInfo<Case>& row) { return row.param.name; }

// The prefix keeps the two lists apart, so both may have a case such as TooFewArguments.
INSTANTIATE_TEST_SUITE_P(Labelmoments, LabelTools, testing::ValuesIn(MomentCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Labelhull, LabelTools, testing::ValuesIn(HullCases()), CaseName);

// The array lengths are spelled out because the bytes contain zeros, which would end a plain
// literal early. The strip offset 0x56 is 8 bytes of header + 2 of entry count + 6·12 of entries +
// 4 of closing zeros = 86. Of the two strip bytes only the first, 7, is a pixel. An entry added or
// removed moves the strip and changes the count and the offset.
TEST(LabelTools, ReaderMessagesAndWarningsReachStandardError) {
  // An uncompressed strip with a byte to spare: the warning is printed and the image measured.
  TempFile file(std::string("II\x2a\0\x08\0\0\0", 8) +
                std::string("\x06\0"
                            "\x00\x01\x03\0\x01\0\0\0\x01\0\0\0"  // width 1
                            "\x01\x01\x03\0\x01\0\0\0\x01\0\0\0"  // height 1
                            "\x02\x01\x03\0\x01\0\0\0\x08\0\0\0"  // 8 bits
                            "\x06\x01\x03\0\x01\0\0\0\x01\0\0\0"  // minimum is black
                            "\x11\x01\x04\0\x01\0\0\0\x56\0\0\0"  // strip at 86
                            "\x17\x01\x04\0\x01\0\0\0\x02\0\0\0"  // two bytes
                            "\0\0\0\0"
                            "\x07\x09",
                            2 + 6 * 12 + 4 + 2));
  const ToolRun moments = RunTool("labelmoments", {file.path(), "1", "1"});
  EXPECT_EQ(moments.err, file.path() + " : too many codes (warning).\n");
  EXPECT_EQ(moments.out, "7\t1\t0.5\t0.5\t0\t0.57735\t0.57735\n");
  // A warning leaves the exit status at 0.
  EXPECT_EQ(moments.status, 0);
  const ToolRun hull = RunTool("labelhull", {file.path(), "7"});
  EXPECT_EQ(hull.err, file.path() + " : too many codes (warning).\n");
  EXPECT_EQ(hull.out, "4\n0\t0\n0\t1\n1\t1\n1\t0\n");

  TempFile notTiff("P5\n1 1\n255\n\x07");
  // The range list is bad as well, but only the image's failure is reported, as the image is read
  // first.
  const ToolRun bad = RunTool("labelhull", {notTiff.path(), "bad list"});
  EXPECT_EQ(bad.err, notTiff.path() + " : bad magic number.\n");
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.status, 1);
}

// The tools measure the image strip by strip as it is read, yet every message keeps its place: the
// warnings as their strips end, then the image's failure, and only then the arguments'; nothing
// reaches standard output unless the whole image was read.
TEST(LabelTools, MessagesKeepTheirPlaceAcrossStrips) {
  // A column of ten rows of label 1, four rows per strip, the first strip with a byte to spare;
  // in `late` the last strip lacks a byte, so the failure comes after two strips were measured.
  const auto column = [](std::uint32_t bits, int lastRows) {
    // One pixel of label 1, little-endian. The length is given because the 32-bit form contains
    // zero bytes.
    const std::string one = bits == 8 ? std::string("\1", 1) : std::string("\1\0\0\0", 4);
    const auto rows = [&](int n) {
      std::string out;
      for (int i = 0; i < n; ++i) out += one;
      return out;
    };
    // Ten rows at four per strip make strips of 4, 4 and 2 rows, so lastRows is 2 for a whole
    // image and 1 for a short one. With 32-bit samples the surplus and the shortage are a whole
    // sample of four bytes.
    return StripImage(1, 10, bits, {rows(4) + rows(1), rows(4), rows(lastRows)}, 1, 4).Build();
  };
  // The long axis of a column ten pixels high is 2·sqrt(100/12) = 5.7735. The 8-bit and 32-bit
  // files must both give this line.
  const std::string momentsLine = "1\t10\t0.5\t5\t0\t0.57735\t5.7735\n";
  const std::string hullLines = "4\n0\t0\n0\t10\n1\t10\n1\t0\n";
  struct Row {
    const char* name;
    const char* tool;
    std::string file;
    std::vector<std::string> args;  // after the image's path
    std::string out;
    std::string err;  // "@warning" stands for the first strip's warning line
    int status;
  };
  const Row rows[] = {
      {"Moments", "labelmoments", column(8, 2), {"1", "1"}, momentsLine, "@warning", 0},
      {"MomentsLateFailure",
       "labelmoments",
       column(8, 1),
       {"1", "1"},
       "",
       "@warning@path : too few codes.\n",
       1},
      {"MomentsLateFailureBeforeUnits",
       "labelmoments",
       column(8, 1),
       {"0", "1"},
       "",
       "@warning@path : too few codes.\n",
       1},
      {"MomentsUnitsAfterWarnings",
       "labelmoments",
       column(8, 2),
       {"1", "nan"},
       "",
       "@warningbad unit length.\n",
       1},
      {"WideMoments", "labelmoments", column(32, 2), {"1", "1"}, momentsLine, "@warning", 0},
      {"WideMomentsLateFailure",
       "labelmoments",
       column(32, 1),
       {"1", "1"},
       "",
       "@warning@path : too few codes.\n",
       1},
      {"Hull", "labelhull", column(8, 2), {"1"}, hullLines, "@warning", 0},
      {"HullLateFailureBeforeRangeList",
       "labelhull",
       column(8, 1),
       {"x"},
       "",
       "@warning@path : too few codes.\n",
       1},
      {"HullRangeListAfterWarnings",
       "labelhull",
       column(8, 2),
       {"x"},
       "",
       "@warningbad range list.\n",
       1},
      {"WideHull", "labelhull", column(32, 2), {"1-"}, hullLines, "@warning", 0},
      {"WideHullLateFailure",
       "labelhull",
       column(32, 1),
       {"1-"},
       "",
       "@warning@path : too few codes.\n",
       1},
      {"WideHullRangeListAfterWarnings",
       "labelhull",
       column(32, 2),
       {"4294967296"},
       "",
       "@warningbad range list.\n",
       1},
  };
  for (const Row& row : rows) {
    TempFile file(row.file);
    std::vector<std::string> args{file.path()};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const ToolRun run = RunTool(row.tool, args);
    EXPECT_EQ(run.out, row.out) << row.name;
    // The inner call must come first, because the warning text it inserts contains "@path" itself,
    // which the outer call then fills in.
    EXPECT_EQ(run.err,
              Substitute(Substitute(row.err, "@warning", "@path : too many codes (warning).\n"),
                         "@path", file.path()))
        << row.name;
    EXPECT_EQ(run.status, row.status) << row.name;
  }
}

TEST(LabelTools, HullOutputFeedsTheRectangleTools) {
  const auto file = Write(kThreeRows);
  const ToolRun hull = RunTool("labelhull", {file->path(), "1"});
  // Stops here on failure, since the second tool would have no hull to work on.
  ASSERT_EQ(hull.status, 0);
  const ToolRun rectangle = RunTool("contouraxes_sl", {"-", "180"}, {hull.out});
  // The hull spans x 0 to 4 and y 0 to 3, hence a rectangle of 4 by 3.
  EXPECT_EQ(rectangle.out, "4\t3\n0\t0\n4\t0\n4\t3\n0\t3\n");
  EXPECT_EQ(rectangle.status, 0);
}

TEST(LabelTools, LostOutputIsAWriteError) {
  const auto file = Write(kLabels);
  // Writing to /dev/full fails for lack of space even though opening it succeeds. Output this
  // short can stay in a buffer until it is flushed, so the error may not show before the very end
  // of the run.
  for (StdoutTarget target : {StdoutTarget::DevFull, StdoutTarget::Closed}) {
    const ToolRun moments = RunTool("labelmoments", {file->path(), "1", "1"}, {"", target});
    EXPECT_EQ(moments.err, "write error.\n");
    EXPECT_EQ(moments.status, 1);
    const ToolRun hull = RunTool("labelhull", {file->path(), "1"}, {"", target});
    EXPECT_EQ(hull.err, "write error.\n");
    EXPECT_EQ(hull.status, 1);
  }
}

}  // namespace

}  // namespace shapemeasure
