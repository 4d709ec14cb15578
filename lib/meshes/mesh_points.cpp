#include "meshes/mesh_points.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "core/block_io.hpp"
#include "core/byte_order.hpp"
#include "core/c_file.hpp"
#include "core/shortest_decimal.hpp"
#include "core/text_chars.hpp"

namespace shapemeasure {

namespace {

// The longest word of ascii data that is read; a longer one is no number and no keyword.
constexpr std::size_t kWordMax = 1024;

// The whitespace-separated words of ascii data.
class WordReader {
 public:
  explicit WordReader(BlockReader& source) : source_(source) {}

  // The next word, across line ends; empty at the end of the input.
  std::string_view Next() {
    while (IsSpace(source_.Peek())) source_.Get();
    return Word();
  }

  // The next word of the current line; empty when the line or the input ends first (the line end
  // is left for SkipLine).
  std::string_view NextOnLine() {
    while (IsBlank(source_.Peek())) source_.Get();
    return Word();
  }

  // Passes over the rest of the line and its line feed; false at the end of the input.
  bool SkipLine() {
    for (int c; (c = source_.Get()) != EOF;)
      if (c == '\n') return true;
    return false;
  }

 private:
  // The run of bytes up to the next whitespace; a run longer than kWordMax is cut to kWordMax + 1
  // bytes, which no reader accepts.
  std::string_view Word() {
    std::size_t length = 0;
    for (int c; (c = source_.Peek()) != EOF && !IsSpace(c); source_.Get())
      if (length <= kWordMax) word_[length++] = static_cast<char>(c);
    return {word_.data(), length};
  }

  BlockReader& source_;
  std::array<char, kWordMax + 1> word_;
};

// A word that is exactly one number of type T (a leading '+' allowed), as from_chars reads it:
// correctly rounded, out-of-range values refused.
template <class T>
std::optional<T> ParseNumber(std::string_view word) {
  if (word.size() > 1 && word[0] == '+' && word[1] != '-') word.remove_prefix(1);
  T value{};
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc{} || end != word.data() + word.size()) return std::nullopt;
  return value;
}

// The vertex lines, gathered and written out in blocks.
class PointWriter {
  // Three coordinates of at most kShortestDecimalMaxLength bytes, each followed by a tab or the
  // line feed.
  static constexpr std::size_t kLongestLine = 3 * (kShortestDecimalMaxLength + 1);

 public:
  explicit PointWriter(std::FILE* output) : lines_(std::in_place, output, kLongestLine) {}
  // Hands each vertex to visit instead of writing it.
  explicit PointWriter(const VertexVisitor& visit) : visit_(&visit) {}

  // Adds the line of one vertex; false once some of the output is known to be lost.
  bool Put(double x, double y, double z) {
    if (visit_ != nullptr) {
      (*visit_)(x, y, z);
      return true;
    }
    char* line = lines_->Line();
    line = WriteShortestDecimal(line, x);
    *line++ = '\t';
    line = WriteShortestDecimal(line, y);
    *line++ = '\t';
    line = WriteShortestDecimal(line, z);
    *line++ = '\n';
    lines_->Commit(line);
    return !lines_->lost();
  }

  Status Close(Status outcome) { return lines_ ? lines_->Close(std::move(outcome)) : outcome; }

 private:
  std::optional<LineWriter> lines_;  // absent when the vertices go to a visitor
  const VertexVisitor* visit_ = nullptr;
};

double LittleFloat(const unsigned char* bytes) { return std::bit_cast<float>(Little32(bytes)); }

// ---- PLY ----

enum class Encoding { kAscii, kLittleEndian, kBigEndian };
enum class Kind { kSigned, kUnsigned, kFloat };

struct ScalarType {
  Kind kind;
  std::uint32_t size;  // bytes in binary
};

std::optional<ScalarType> TypeNamed(std::string_view name) {
  struct Named {
    std::string_view name, alias;
    ScalarType type;
  };
  static constexpr Named kTypes[] = {
      {"char", "int8", {Kind::kSigned, 1}},    {"uchar", "uint8", {Kind::kUnsigned, 1}},
      {"short", "int16", {Kind::kSigned, 2}},  {"ushort", "uint16", {Kind::kUnsigned, 2}},
      {"int", "int32", {Kind::kSigned, 4}},    {"uint", "uint32", {Kind::kUnsigned, 4}},
      {"float", "float32", {Kind::kFloat, 4}}, {"double", "float64", {Kind::kFloat, 8}}};
  for (const Named& t : kTypes)
    if (name == t.name || name == t.alias) return t.type;
  return std::nullopt;
}

struct Property {
  ScalarType type;  // of the items, for a list
  bool list = false;
  ScalarType countType{Kind::kUnsigned, 1};
  int coordinate = -1;  // 0, 1, 2 for the vertex's x, y, z
};

struct Element {
  std::uint64_t count = 0;
  bool vertex = false;
  bool hasList = false;
  std::uint64_t recordSize = 0;  // binary bytes of one record without lists
  std::vector<Property> properties;
};

struct PlyHeader {
  Encoding encoding;
  std::vector<Element> elements;  // up to and including the vertex element
};

// The header keeps at most this many properties: a header is read whole before the data, so its
// size is bounded here rather than by the input.
constexpr std::size_t kMaxProperties = 4096;
constexpr std::size_t kMaxHeaderLine = 4096;

std::vector<std::string_view> SplitWords(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t k = 0;
  while (k < line.size()) {
    while (k < line.size() && IsBlank(line[k])) ++k;
    const std::size_t start = k;
    while (k < line.size() && !IsBlank(line[k])) ++k;
    if (k > start) words.push_back(line.substr(start, k - start));
  }
  return words;
}

// Plain decimal digits up to 4294967295: from_chars of an unsigned type takes no sign and refuses
// a value beyond its range.
std::optional<std::uint64_t> ParseCount(std::string_view word) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc{} || end != word.data() + word.size()) return std::nullopt;
  return value;
}

// One header line without its line end; nullopt at the end of the input. A comment or obj_info
// line may be of any length; it comes back as its first word alone.
Result<std::optional<std::string>> ReadHeaderLine(BlockReader& source) {
  std::string line;
  int c;
  while ((c = source.Get()) != EOF && c != '\n') {
    if (line.size() == kMaxHeaderLine) {
      const auto words = SplitWords(line);
      if (words.empty() || (words[0] != "comment" && words[0] != "obj_info"))
        return Failure(Fault::kHeaderLineTooLong);
      const std::string first(words[0]);
      while ((c = source.Get()) != EOF && c != '\n') {
      }
      return std::optional<std::string>(first);
    }
    line += static_cast<char>(c);
  }
  if (c == EOF) return std::optional<std::string>();
  return std::optional<std::string>(std::move(line));
}

// Reads the header after its "ply" line, through the "end_header" line.
Result<PlyHeader> ReadPlyHeader(BlockReader& source) {
  PlyHeader header{Encoding::kAscii, {}};
  bool formatSeen = false;
  bool vertexSeen = false;
  bool inElement = false;
  bool keeping = true;  // whether the current element comes at or before the vertices
  std::size_t properties = 0;
  for (;;) {
    auto line = ReadHeaderLine(source);
    if (!line) return line.failure();
    if (!line.value()) return Failure(Fault::kHeaderNoEnd);
    const auto words = SplitWords(*line.value());
    if (words.empty()) return Failure(Fault::kHeaderUnknownLine);
    const std::string_view keyword = words[0];
    if (keyword == "comment" || keyword == "obj_info") continue;
    if (!formatSeen) {
      if (keyword != "format") return Failure(Fault::kHeaderNoFormatLine);
      if (words.size() != 3 || words[2] != "1.0") return Failure(Fault::kHeaderUnknownFormat);
      if (words[1] == "ascii")
        header.encoding = Encoding::kAscii;
      else if (words[1] == "binary_little_endian")
        header.encoding = Encoding::kLittleEndian;
      else if (words[1] == "binary_big_endian")
        header.encoding = Encoding::kBigEndian;
      else
        return Failure(Fault::kHeaderUnknownFormat);
      formatSeen = true;
    } else if (keyword == "element") {
      if (words.size() != 3) return Failure(Fault::kHeaderBadElementLine);
      const auto count = ParseCount(words[2]);
      if (!count) return Failure(Fault::kHeaderCountOutOfRange);
      const bool vertex = words[1] == "vertex";
      if (vertex && vertexSeen) return Failure(Fault::kHeaderRepeatedVertexElement);
      keeping = !vertexSeen;
      vertexSeen = vertexSeen || vertex;
      inElement = true;
      if (keeping) header.elements.push_back(Element{*count, vertex, false, 0, {}});
    } else if (keyword == "property") {
      if (!inElement) return Failure(Fault::kHeaderPropertyOutsideElement);
      Property property;
      const bool list = words.size() >= 2 && words[1] == "list";
      if (words.size() != (list ? 5u : 3u)) return Failure(Fault::kHeaderBadPropertyLine);
      const auto type = TypeNamed(words[list ? 3 : 1]);
      if (!type) return Failure(Fault::kHeaderUnknownType);
      property.type = *type;
      if (list) {
        const auto countType = TypeNamed(words[2]);
        if (!countType) return Failure(Fault::kHeaderUnknownType);
        if (countType->kind == Kind::kFloat) return Failure(Fault::kHeaderUnknownType);
        property.list = true;
        property.countType = *countType;
      }
      if (!keeping) continue;
      if (++properties > kMaxProperties) return Failure(Fault::kHeaderTooManyProperties);
      Element& element = header.elements.back();
      const std::string_view name = words.back();
      if (element.vertex && !list && name.size() == 1 && name[0] >= 'x' && name[0] <= 'z') {
        property.coordinate = name[0] - 'x';
        for (const Property& other : element.properties)
          if (other.coordinate == property.coordinate)
            return Failure(Fault::kHeaderNoVertexCoordinates);
      }
      element.hasList = element.hasList || list;
      element.recordSize += property.type.size;
      element.properties.push_back(property);
    } else if (keyword == "end_header") {
      if (words.size() != 1) return Failure(Fault::kHeaderUnknownLine);
      break;
    } else {
      return Failure(Fault::kHeaderUnknownLine);
    }
  }
  if (!vertexSeen) return Failure(Fault::kHeaderNoVertexElement);
  int found = 0;
  for (const Property& property : header.elements.back().properties)
    if (property.coordinate >= 0) ++found;
  if (found != 3) return Failure(Fault::kHeaderNoVertexCoordinates);
  return header;
}

template <std::uint32_t kSize>
std::uint64_t RawBitsOfSize(const unsigned char* bytes, bool bigEndian) {
  std::uint64_t raw = 0;
  for (std::uint32_t k = 0; k < kSize; ++k)
    raw |= std::uint64_t{bytes[bigEndian ? kSize - 1 - k : k]} << (8 * k);
  return raw;
}

// The bits of a binary value of 1, 2, 4 or 8 bytes. One case per size, so that each loop has a
// fixed length and unrolls: on the bench scan the binary reader then takes 53 instructions per
// vertex instead of 190 (callgrind), and meshpoints 94 ms instead of 99 (fastest of 60 runs).
std::uint64_t RawBits(const unsigned char* bytes, std::uint32_t size, bool bigEndian) {
  switch (size) {
    case 1:
      return bytes[0];
    case 2:
      return RawBitsOfSize<2>(bytes, bigEndian);
    case 4:
      return RawBitsOfSize<4>(bytes, bigEndian);
    default:
      return RawBitsOfSize<8>(bytes, bigEndian);
  }
}

double DecodeScalar(const unsigned char* bytes, ScalarType type, bool bigEndian) {
  const std::uint64_t raw = RawBits(bytes, type.size, bigEndian);
  switch (type.kind) {
    case Kind::kSigned: {
      const unsigned shift = 64 - 8 * type.size;
      return static_cast<double>(static_cast<std::int64_t>(raw << shift) >> shift);
    }
    case Kind::kUnsigned:
      return static_cast<double>(raw);
    case Kind::kFloat:
      break;
  }
  return type.size == 4 ? static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(raw)))
                        : std::bit_cast<double>(raw);
}

// A list's item count as the binary data gives it; nullopt at the end of the input or for a
// negative count.
std::optional<std::uint64_t> BinaryListCount(BlockReader& source, const Property& property,
                                             bool bigEndian) {
  const unsigned char* bytes = source.Take(property.countType.size);
  if (bytes == nullptr) return std::nullopt;
  const double count = DecodeScalar(bytes, property.countType, bigEndian);
  if (count < 0) return std::nullopt;
  return static_cast<std::uint64_t>(count);
}

// One binary record of an element with lists, its coordinates (if any) stored in xyz.
bool ReadBinaryRecord(BlockReader& source, const Element& element, bool bigEndian, double* xyz) {
  for (const Property& property : element.properties) {
    if (property.list) {
      const auto count = BinaryListCount(source, property, bigEndian);
      // count < 2^32 and an item of at most 8 bytes: the product stays within 64 bits.
      if (!count || !source.Skip(*count * property.type.size)) return false;
      continue;
    }
    const unsigned char* bytes = source.Take(property.type.size);
    if (bytes == nullptr) return false;
    if (property.coordinate >= 0)
      xyz[property.coordinate] = DecodeScalar(bytes, property.type, bigEndian);
  }
  return true;
}

Status PrintBinaryPly(BlockReader& source, const PlyHeader& header, PointWriter& points) {
  const bool bigEndian = header.encoding == Encoding::kBigEndian;
  double xyz[3] = {0, 0, 0};
  for (const Element& element : header.elements) {
    if (!element.vertex) {
      // At most 2^32 records of at most kMaxProperties · 8 bytes: within 64 bits.
      if (!element.hasList) {
        if (!source.Skip(element.count * element.recordSize)) return Failure(Fault::kBadVertex);
        continue;
      }
      for (std::uint64_t k = 0; k < element.count; ++k)
        if (!ReadBinaryRecord(source, element, bigEndian, xyz)) return Failure(Fault::kBadVertex);
      continue;
    }
    if (element.hasList || element.recordSize > kBlockSize) {
      for (std::uint64_t k = 0; k < element.count; ++k) {
        if (!ReadBinaryRecord(source, element, bigEndian, xyz)) return Failure(Fault::kBadVertex);
        if (!points.Put(xyz[0], xyz[1], xyz[2])) return Failure(Fault::kWriteError);
      }
      return {};
    }
    // Records of one fixed size: each coordinate at a fixed offset.
    struct Field {
      std::size_t offset;
      ScalarType type;
    };
    Field fields[3];
    std::size_t offset = 0;
    for (const Property& property : element.properties) {
      if (property.coordinate >= 0) fields[property.coordinate] = {offset, property.type};
      offset += property.type.size;
    }
    const auto size = static_cast<std::size_t>(element.recordSize);
    for (std::uint64_t k = 0; k < element.count; ++k) {
      const unsigned char* record = source.Take(size);
      if (record == nullptr) return Failure(Fault::kBadVertex);
      if (!points.Put(DecodeScalar(record + fields[0].offset, fields[0].type, bigEndian),
                      DecodeScalar(record + fields[1].offset, fields[1].type, bigEndian),
                      DecodeScalar(record + fields[2].offset, fields[2].type, bigEndian)))
        return Failure(Fault::kWriteError);
    }
  }
  return {};
}

// An ascii value of the given type, as a double; nullopt for a word that is no such value.
std::optional<double> ParseValue(std::string_view word, ScalarType type) {
  if (type.kind == Kind::kFloat) {
    if (type.size == 4) {
      const auto value = ParseNumber<float>(word);
      if (!value) return std::nullopt;
      return static_cast<double>(*value);
    }
    return ParseNumber<double>(word);
  }
  const auto value = ParseNumber<std::int64_t>(word);
  if (!value) return std::nullopt;
  const unsigned bits = 8 * type.size;
  const std::int64_t low = type.kind == Kind::kSigned ? -(std::int64_t{1} << (bits - 1)) : 0;
  const std::int64_t high = type.kind == Kind::kSigned ? (std::int64_t{1} << (bits - 1)) - 1
                                                       : (std::int64_t{1} << bits) - 1;
  if (*value < low || *value > high) return std::nullopt;
  return static_cast<double>(*value);
}

// One ascii record: its words in the declared layout, the coordinates (if any) read in their
// types into xyz; other values are passed over as words.
bool ReadAsciiRecord(WordReader& words, const Element& element, double* xyz) {
  for (const Property& property : element.properties) {
    if (property.list) {
      const auto count = ParseValue(words.Next(), property.countType);
      if (!count || *count < 0) return false;
      for (auto k = static_cast<std::uint64_t>(*count); k != 0; --k)
        if (words.Next().empty()) return false;
      continue;
    }
    const std::string_view word = words.Next();
    if (word.empty()) return false;
    if (property.coordinate < 0) continue;
    const auto value = ParseValue(word, property.type);
    if (!value) return false;
    xyz[property.coordinate] = *value;
  }
  return true;
}

Status PrintAsciiPly(BlockReader& source, const PlyHeader& header, PointWriter& points) {
  WordReader words(source);
  double xyz[3] = {0, 0, 0};
  for (const Element& element : header.elements) {
    for (std::uint64_t k = 0; k < element.count; ++k) {
      if (!ReadAsciiRecord(words, element, xyz)) return Failure(Fault::kBadVertex);
      if (element.vertex && !points.Put(xyz[0], xyz[1], xyz[2])) return Failure(Fault::kWriteError);
    }
  }
  return {};
}

Status PrintPly(BlockReader& source, PointWriter& points) {
  const auto header = ReadPlyHeader(source);
  if (!header) return header.failure();
  if (header->encoding == Encoding::kAscii) return PrintAsciiPly(source, header.value(), points);
  return PrintBinaryPly(source, header.value(), points);
}

// ---- STL ----

constexpr std::size_t kStlHeaderSize = 84;
constexpr std::size_t kFacetSize = 50;

Status PrintBinaryStl(BlockReader& source, PointWriter& points) {
  const std::uint32_t count = Little32(source.Take(kStlHeaderSize) + 80);
  for (std::uint32_t k = 0; k < count; ++k) {
    const unsigned char* facet = source.Take(kFacetSize);
    if (facet == nullptr) return Failure(Fault::kBadVertex);
    for (std::size_t v = 12; v < 48; v += 12)
      if (!points.Put(LittleFloat(facet + v), LittleFloat(facet + v + 4),
                      LittleFloat(facet + v + 8)))
        return Failure(Fault::kWriteError);
  }
  return {};
}

// Three words that are floats.
bool ReadAsciiTriple(WordReader& words, double* xyz) {
  for (int k = 0; k < 3; ++k) {
    const auto value = ParseNumber<float>(words.Next());
    if (!value) return false;
    xyz[k] = static_cast<double>(*value);
  }
  return true;
}

Status PrintAsciiStl(BlockReader& source, PointWriter& points) {
  WordReader words(source);
  if (!words.SkipLine()) return {};  // "solid" and its name, alone in the input
  double xyz[3];
  for (;;) {
    const std::string_view first = words.Next();
    if (first.empty() || first == "endsolid") return {};
    if (first != "facet" || words.Next() != "normal" || !ReadAsciiTriple(words, xyz) ||
        words.Next() != "outer" || words.Next() != "loop")
      return Failure(Fault::kBadVertex);
    for (int v = 0; v < 3; ++v) {
      if (words.Next() != "vertex" || !ReadAsciiTriple(words, xyz))
        return Failure(Fault::kBadVertex);
      if (!points.Put(xyz[0], xyz[1], xyz[2])) return Failure(Fault::kWriteError);
    }
    if (words.Next() != "endloop" || words.Next() != "endfacet") return Failure(Fault::kBadVertex);
  }
}

// ---- OBJ ----

constexpr std::string_view kObjStatements[] = {"v", "vt", "vn", "vp", "f",      "l",
                                               "p", "o",  "g",  "s",  "mtllib", "usemtl"};

// Whether the text's first line that is neither blank nor a comment starts with an OBJ statement.
bool LooksLikeObj(std::string_view text) {
  std::size_t k = 0;
  while (k < text.size()) {
    while (k < text.size() && IsSpace(text[k])) ++k;
    if (k == text.size()) return false;
    if (text[k] == '#') {
      k = text.find('\n', k);
      if (k == std::string_view::npos) return false;
      continue;
    }
    const std::size_t start = k;
    while (k < text.size() && !IsSpace(text[k])) ++k;
    if (k == text.size()) return false;  // the statement might go on past what was looked at
    const std::string_view statement = text.substr(start, k - start);
    return std::find(std::begin(kObjStatements), std::end(kObjStatements), statement) !=
           std::end(kObjStatements);
  }
  return false;
}

Status PrintObj(BlockReader& source, PointWriter& points) {
  WordReader words(source);
  for (;;) {
    const std::string_view first = words.NextOnLine();
    if (first == "v") {
      double xyz[4];
      int read = 0;
      for (std::string_view word; !(word = words.NextOnLine()).empty() && word[0] != '#';) {
        if (read == 4) return Failure(Fault::kBadVertex);
        const auto value = ParseNumber<double>(word);
        if (!value) return Failure(Fault::kBadVertex);
        xyz[read++] = *value;
      }
      if (read < 3) return Failure(Fault::kBadVertex);
      if (!points.Put(xyz[0], xyz[1], xyz[2])) return Failure(Fault::kWriteError);
    }
    if (!words.SkipLine()) return {};
  }
}

// ---- recognition ----

}  // namespace

bool IsControl(unsigned char c) { return (c < 0x20 && !IsSpace(c)) || c == 0x7F; }

namespace {

Status ReadMesh(std::FILE* input, PointWriter& points) {
  const auto size = RemainingBytes(input);
  BlockReader source(input);
  const std::size_t head = std::min(source.Fill(kStlHeaderSize), kStlHeaderSize);
  const std::string_view start(reinterpret_cast<const char*>(source.buffered()), head);

  if (start.starts_with("ply\n") || start.starts_with("ply\r\n")) {
    source.Skip(start[3] == '\n' ? 4 : 5);
    return points.Close(PrintPly(source, points));
  }
  if (head == kStlHeaderSize) {
    const std::uint64_t facets = Little32(source.buffered() + 80);
    // A file of known size holds its facets exactly, or fewer when it was cut short; one with
    // more bytes than its count calls for is some other binary file (an image named by mistake),
    // which would otherwise be read as facets and print vertices that are none.
    const std::uint64_t expected = kStlHeaderSize + kFacetSize * facets;
    const bool control = std::any_of(start.begin(), start.end(), [](char c) {
      return IsControl(static_cast<unsigned char>(c));
    });
    const bool binary = size ? *size == expected || (*size < expected && control) : control;
    if (binary) return points.Close(PrintBinaryStl(source, points));
  }
  if (start.starts_with("solid") && (start.size() == 5 || IsSpace(start[5])))
    return points.Close(PrintAsciiStl(source, points));
  const std::size_t looked = source.Fill(kBlockSize);
  if (LooksLikeObj({reinterpret_cast<const char*>(source.buffered()), looked}))
    return points.Close(PrintObj(source, points));
  return Failure(Fault::kUnknownMeshFormat);
}

}  // namespace

Status PrintMeshPoints(std::FILE* input, std::FILE* output) {
  PointWriter points(output);
  return ReadMesh(input, points);
}

Status VisitMeshPoints(std::FILE* input, const VertexVisitor& visit) {
  PointWriter points(visit);
  return ReadMesh(input, points);
}

}  // namespace shapemeasure
