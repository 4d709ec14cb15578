// The block reader of point files against the literal one (a line read into a
// 1024-byte buffer, then one sscanf): generated files of ordinary and hostile
// lines must give the same points, value for value and bit for bit, in 2D and
// 3D.
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "points/pointlist.hpp"
#include "reference/literal_points.hpp"

namespace shapemeasure {

namespace {

// A stream holding exactly these bytes, zero bytes included.
struct ByteStream {
  explicit ByteStream(const std::string& bytes) : file(std::tmpfile()) {
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
  }
  ~ByteStream() { std::fclose(file); }
  ByteStream(const ByteStream&) = delete;
  ByteStream& operator=(const ByteStream&) = delete;
  std::FILE* file;
};

std::vector<std::uint64_t> Bits(std::span<const double> values) {
  std::vector<std::uint64_t> bits;
  for (const double v : values) bits.push_back(std::bit_cast<std::uint64_t>(v));
  return bits;
}

// Both readers on the same bytes; the points must agree to the last bit (NaN
// payloads included).
void ExpectSamePoints(const std::string& text, int dimension) {
  ByteStream fast(text), literal(text);
  const auto got = ReadPointList(fast.file, dimension);
  const auto want = literal::ReadPointList(literal.file, dimension);
  ASSERT_TRUE(got.ok());
  ASSERT_TRUE(want.ok());
  ASSERT_EQ(got->size(), want->size()) << "dimension " << dimension;
  EXPECT_EQ(Bits(got->x), Bits(want->x));
  EXPECT_EQ(Bits(got->y), Bits(want->y));
  EXPECT_EQ(Bits(got->z), Bits(want->z));
}

class Generator {
 public:
  explicit Generator(unsigned seed) : random_(seed) {}

  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  char Pick(const std::string& set) {
    return set[static_cast<std::size_t>(Below(static_cast<int>(set.size())))];
  }

  std::string Digits(int most) {
    std::string digits;
    for (int k = Below(most) + 1; k > 0; --k) digits += static_cast<char>('0' + Below(10));
    return digits;
  }

  // Exactly n digits, zeros first included.
  std::string DigitsExactly(int n) {
    std::string digits;
    for (int k = 0; k < n; ++k) digits += static_cast<char>('0' + Below(10));
    return digits;
  }

  // The digits with a dot somewhere in them, or at either end, or none.
  std::string WithDot(const std::string& digits) {
    const int at = Below(static_cast<int>(digits.size()) + 2) - 1;
    if (at < 0) return digits;
    return digits.substr(0, static_cast<std::size_t>(at)) + "." +
           digits.substr(static_cast<std::size_t>(at));
  }

  // A field that is usually a plain decimal number and often something a scan
  // treats otherwise.
  std::string Field() {
    std::string field;
    switch (Below(27)) {
      case 0:
        field += Pick("+-.eE");
        break;
      case 1:
        field += Pick("+-");
        field += Pick(".eExX");
        break;
      case 2:
        field += Pick("+-");
        field += Below(2) ? "inf" : "nan";
        if (Below(2)) field += "inity";
        break;
      case 3:
        if (Below(2)) field += '-';
        field += Below(2) ? "0x" : "0X";
        field += Digits(4);
        if (Below(2)) field.append("p").append(Digits(2));
        break;
      case 4:
        field += Digits(3);
        field += Pick("eE");
        if (Below(2)) field += Pick("+-");
        break;
      case 5:
        field += Digits(900);  // long digit runs, also across piece ends
        break;
      case 6:
        field.append("1e-").append(std::to_string(300 + Below(60)));  // subnormal, then zero
        break;
      case 7:
        field.append(Digits(2)).append("e").append(
            std::to_string(290 + Below(40)));  // up to overflow
        break;
      case 8:
        field += Pick("abxyzINFNAN,;#");
        field += Digits(2);
        break;
      case 9:
        field.append("nan(").append(Digits(3)).append(")");
        break;
      case 10:
        field.append("0").append(Digits(20)).append(".").append(Digits(25));
        field.append("e-").append(Digits(3));
        break;
      case 11: {  // the largest exact integers and their neighbours
        const char* const near[] = {"9007199254740991", "9007199254740992",  "9007199254740993",
                                    "9007199254740994", "18014398509481985", "4503599627370497"};
        if (Below(2)) field += Pick("+-");
        field += WithDot(near[Below(6)]);
        break;
      }
      case 12:  // leading zeros, zeros alone, signed zeros
        if (Below(2)) field += Pick("+-");
        field += WithDot(std::string(static_cast<std::size_t>(Below(25)), '0') +
                         (Below(3) ? DigitsExactly(Below(8)) : ""));
        if (field.find_first_of("0123456789") == std::string::npos) field += '0';
        break;
      case 13:  // mantissas of 17 to 21 digits, scales around 10^±22
        if (Below(2)) field += Pick("+-");
        field += WithDot(DigitsExactly(17 + Below(5)));
        if (Below(2))
          field.append("e").append(Below(2) ? "-" : "").append(std::to_string(20 + Below(5)));
        break;
      default:
        if (Below(4) == 0) field += Pick("+-");
        if (Below(6) != 0) field += Digits(Below(3) == 0 ? 20 : 6);
        if (Below(2) != 0) field.append(".").append(Below(6) != 0 ? Digits(8) : "");
        if (Below(4) == 0) {
          field += Pick("eE");
          if (Below(2)) field += Pick("+-");
          field += Digits(3);
        }
        if (Below(12) == 0) field += Pick(".eE");
    }
    return field;
  }

  std::string Space() {
    switch (Below(10)) {
      case 0:
        return "";
      case 1:
        return std::string(1, Pick("\t\r\v\f"));
      case 2:
        return std::string(static_cast<std::size_t>(Below(40)), Pick(" \t"));
      case 3:
        return std::string(1, '\0');
      default:
        return " ";
    }
  }

  std::string Line() {
    std::string line = Below(3) == 0 ? Space() : "";
    const int fields = Below(8) == 0 ? Below(200) : Below(6);
    for (int k = 0; k < fields; ++k) {
      if (k != 0) line += Space();
      line += Field();
    }
    if (Below(5) == 0) {
      line += Space();
      line += Below(2) ? "apples" : "\r";
    }
    line += Below(10) == 0 ? "\r\n" : "\n";
    return line;
  }

  // Ordinary point lines with the odd hostile one; long enough to span several
  // read blocks.
  std::string File(int lines) {
    std::string text;
    for (int k = 0; k < lines; ++k) {
      if (Below(3) == 0) {
        text += Line();
      } else {
        for (int d = 0, n = 2 + Below(3); d < n; ++d) {
          if (d != 0) text += '\t';
          text += Field();
        }
        text += "\n";
      }
    }
    return text;
  }

 private:
  std::mt19937 random_;
};

TEST(PointListDifferential, GeneratedFilesGiveTheLiteralPoints) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    Generator generate(seed);
    const std::string text = generate.File(3000);
    SCOPED_TRACE("seed " + std::to_string(seed));
    ExpectSamePoints(text, 3);
    ExpectSamePoints(text, 2);
  }
}

// A file large enough for the arrays to be sized on large pages, with points
// well past the first of them.
TEST(PointListDifferential, LargeFileGivesTheLiteralPoints) {
  Generator generate(21);
  const std::string text = generate.File(20000);
  ASSERT_GT(text.size(), std::size_t{1} << 20);
  ExpectSamePoints(text, 3);
  ExpectSamePoints(text, 2);
}

// Lines whose lengths sit around multiples of the piece length, so that fields,
// line feeds, CR LF pairs and zero bytes fall on either side of each cut.
TEST(PointListDifferential, PiecesCutWhereALineReadCutsThem) {
  Generator generate(99);
  std::string text;
  for (int k = 0; k < 400; ++k) {
    const int target = 1023 * (1 + generate.Below(3)) - 8 + generate.Below(16);
    std::string line = "1 2 3";
    while (static_cast<int>(line.size()) < target) line += generate.Space() + generate.Field();
    line.resize(static_cast<std::size_t>(target));
    const std::string tail[] = {"", " 4", "\t5 6", " 7 8 9", "\r"};
    text += line + tail[generate.Below(5)] + (generate.Below(4) ? "\n" : "\r\n");
  }
  ExpectSamePoints(text, 3);
  ExpectSamePoints(text, 2);
}

// Plain lines, which are read while their end is found, with the line feed or
// a last number on either side of the piece length.
TEST(PointListDifferential, PlainLinesCutWhereALineReadCutsThem) {
  std::string text;
  for (std::size_t blanks = 1015; blanks <= 1024; ++blanks) {
    text.append("1 2").append(blanks, ' ').append("3\n");
    text.append("-4.5\t6").append(blanks, '\t').append("\n");
    text.append("7").append(blanks, ' ').append("8 9\n");
  }
  ExpectSamePoints(text, 3);
  ExpectSamePoints(text, 2);
}

// A pipe cannot be rewound, so the reader gets no bound on the point count and grows its arrays
// as it goes; the text fits in the pipe's buffer, so it is written whole before the reading.
TEST(PointListDifferential, PipeGivesTheLiteralPoints) {
  Generator generate(5);
  std::string text;
  while (text.size() < 40000) {
    const std::string line = generate.File(1);
    if (line.size() < 4000) text += line;
  }
  for (const int dimension : {3, 2}) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(ends[1]);
    std::FILE* stream = fdopen(ends[0], "r");
    const auto got = ReadPointList(stream, dimension);
    std::fclose(stream);
    ByteStream literal(text);
    const auto want = literal::ReadPointList(literal.file, dimension);
    ASSERT_TRUE(got.ok());
    ASSERT_TRUE(want.ok());
    EXPECT_EQ(Bits(got->x), Bits(want->x));
    EXPECT_EQ(Bits(got->y), Bits(want->y));
    EXPECT_EQ(Bits(got->z), Bits(want->z));
  }
}

TEST(PointListDifferential, HandPickedLines) {
  const std::string lines[] = {"1 2 3 0x\n",
                               "1 2 3 -0x\n",
                               "1 2 3 0xg\n",
                               "1 2 3 .\n",
                               "1 2 3 -.\n",
                               "1 2 3 +\n",
                               "1 2 3 -\n",
                               "1 2 3 e5\n",
                               "1 2 3 inf\n",
                               "1 2 3 nan\n",
                               "1 2 3 -i\n",
                               "1.2.3 4\n",
                               "1e 2 3\n",
                               "1e+ 2 3\n",
                               "1e5.3 4\n",
                               "1 2 3e\n",
                               "5. .5 -.5e-1\n",
                               "1 2 3\0 4\n",
                               std::string("1 2\0 3\n", 7),
                               std::string("\0 1 2 3\n", 8),
                               "1 2 3\v\f4\n",
                               "\v1\f2\r3\n",
                               "0e999999999999999999 1 2\n",
                               "1e-400 -1e-400 1e400\n",
                               "4.9406564584124654e-324 1 2\n",
                               "2.4703282292062327e-324 2.4703282292062328e-324 1\n",
                               "1.7976931348623158e308 1 1\n",
                               "1.7976931348623159e308 1 1\n",
                               "+-1 2 3\n",
                               "1,2 3 4\n",
                               "00x1 2 3\n",
                               "0x1p3 1 2\n",
                               "1 2 3" + std::string(2000, ' ') + "\n",
                               std::string(1023, ' ') + "1 2 3\n",
                               "-0 +0 -0.0e-0\n",
                               std::string(700, '9') + "." + std::string(300, '9') + " 1 2\n"};
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    ExpectSamePoints(line, 3);
    ExpectSamePoints(line, 2);
  }
  ExpectSamePoints("1 2 3\n4 5 6", 3);
  ExpectSamePoints("", 3);
}

}  // namespace

}  // namespace shapemeasure
