#include "meshes/mesh_listing.hpp"

#include <bit>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "core/block_io.hpp"
#include "core/byte_order.hpp"
#include "core/numtext.hpp"
#include "core/text_chars.hpp"

namespace shapemeasure {

namespace {

// The closing line end is not part of this text: it is matched on its own, exactly, after it.
constexpr std::string_view kHeaderText =
    "ply\nformat binary_little_endian 1.0\nelement vertex %u\nproperty float x\n"
    "property float y\nproperty float z\nelement face %u\nproperty uchar red\n"
    "property uchar green\nproperty uchar blue\nproperty list uchar int vertex_indices\n"
    "end_header";

void SkipWhitespace(std::FILE* input) {
  int c;
  do c = std::getc(input);
  while (IsSpace(c));
  if (c != EOF) std::ungetc(c, input);
}

// Plain decimal digits after optional whitespace; a sign, no digit at all, or a value above the
// 32-bit range is no count.
std::optional<std::uint32_t> ReadCount(std::FILE* input) {
  SkipWhitespace(input);
  std::uint64_t value = 0;
  bool anyDigit = false;
  int c;
  while (IsDigit(c = std::getc(input))) {
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > UINT32_MAX) return std::nullopt;
    anyDigit = true;
  }
  if (c != EOF) std::ungetc(c, input);
  if (!anyDigit) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

constexpr std::size_t kVertexSize = 12;
constexpr std::size_t kFaceSize = 16;
// A vertex line: three numbers of at most kFloatFixedMaxLength bytes and their separators; a face
// line is shorter.
constexpr std::size_t kLongestLine = 3 * (kFloatFixedMaxLength + 1) + 1;

}  // namespace

Result<MeshCounts> ReadMeshHeader(std::FILE* input) {
  const Failure bad(Fault::kBadHeader);
  std::uint32_t counts[2] = {0, 0};
  std::size_t countsRead = 0;
  for (std::size_t k = 0; k < kHeaderText.size(); ++k) {
    const char expected = kHeaderText[k];
    if (expected == ' ' || expected == '\n') {
      SkipWhitespace(input);
    } else if (expected == '%') {
      ++k;  // the 'u' of "%u"
      const auto count = ReadCount(input);
      if (!count) return bad;
      counts[countsRead++] = *count;
    } else if (std::getc(input) != static_cast<unsigned char>(expected)) {
      return bad;
    }
  }
  int c = std::getc(input);
  if (c == '\r') c = std::getc(input);
  if (c != '\n') return bad;
  if (counts[0] == 0 || counts[1] == 0) return bad;
  return MeshCounts{counts[0], counts[1]};
}

namespace {

// The walk over a MESH file shared by the listing and the visit: each record is checked before it
// is handed to the sink. sink.Counts, sink.Vertex and sink.Face return false once the output is
// lost; sink.Close(outcome) ends a walk that was not cut short by such a loss.
template <class Sink>
Status WalkMesh(std::FILE* input, Sink& sink) {
  const auto counts = ReadMeshHeader(input);
  if (!counts) return counts.failure();
  const std::uint32_t V = counts->vertices;
  const std::uint32_t F = counts->faces;

  // The body is read up to its last byte and no further: a pipe that stays open after the mesh
  // must not keep the listing waiting for bytes it would ignore.
  BlockReader body(input, std::uint64_t{V} * kVertexSize + std::uint64_t{F} * kFaceSize);
  if (!sink.Counts(counts.value())) return Failure(Fault::kWriteError);

  for (std::uint32_t k = 0; k < V; ++k) {
    const unsigned char* record = body.Take(kVertexSize);
    if (record == nullptr) return sink.Close(Failure(Fault::kBadVertex));
    const float xyz[3] = {std::bit_cast<float>(Little32(record)),
                          std::bit_cast<float>(Little32(record + 4)),
                          std::bit_cast<float>(Little32(record + 8))};
    if (!sink.Vertex(xyz)) return Failure(Fault::kWriteError);
  }

  for (std::uint32_t k = 0; k < F; ++k) {
    const unsigned char* record = body.Take(kFaceSize);
    if (record == nullptr || record[3] != 3) return sink.Close(Failure(Fault::kBadFace));
    const std::uint32_t index[3] = {Little32(record + 4), Little32(record + 8),
                                    Little32(record + 12)};
    if (index[0] >= V || index[1] >= V || index[2] >= V)
      return sink.Close(Failure(Fault::kBadFace));
    const unsigned char rgb[3] = {record[0], record[1], record[2]};
    if (!sink.Face(index, rgb)) return Failure(Fault::kWriteError);
  }
  return sink.Close({});
}

// The listing's lines, one per record, gathered by a LineWriter.
class ListingSink {
 public:
  explicit ListingSink(std::FILE* output) : output_(output), listing_(output, kLongestLine) {}

  bool Counts(MeshCounts counts) {
    char* line = listing_.Line();
    line = std::to_chars(line, line + 10, counts.vertices).ptr;
    *line++ = '\t';
    line = std::to_chars(line, line + 10, counts.faces).ptr;
    *line++ = '\n';
    listing_.Commit(line);
    return std::ferror(output_) == 0;
  }

  bool Vertex(const float (&xyz)[3]) {
    char* line = listing_.Line();
    line = FormatFloatFixed(line, xyz[0]);
    *line++ = '\t';
    line = FormatFloatFixed(line, xyz[1]);
    *line++ = '\t';
    line = FormatFloatFixed(line, xyz[2]);
    *line++ = '\n';
    listing_.Commit(line);
    return !listing_.lost();
  }

  bool Face(const std::uint32_t (&index)[3], const unsigned char (&rgb)[3]) {
    char* line = listing_.Line();
    for (const std::uint32_t i : index) {
      line = std::to_chars(line, line + 10, i).ptr;
      *line++ = '\t';
    }
    for (int c = 0; c < 3; ++c) {
      line = std::to_chars(line, line + 3, rgb[c]).ptr;
      *line++ = c == 2 ? '\n' : '\t';
    }
    listing_.Commit(line);
    return !listing_.lost();
  }

  Status Close(Status outcome) { return listing_.Close(std::move(outcome)); }

 private:
  std::FILE* output_;
  LineWriter listing_;
};

// Hands the records to a MeshVisitor.
class VisitorSink {
 public:
  explicit VisitorSink(MeshVisitor& visitor) : visitor_(visitor) {}

  bool Counts(MeshCounts counts) {
    visitor_.Counts(counts);
    return true;
  }
  bool Vertex(const float (&xyz)[3]) {
    visitor_.Vertex(xyz);
    return true;
  }
  bool Face(const std::uint32_t (&index)[3], const unsigned char (&rgb)[3]) {
    visitor_.Face(index, rgb);
    return true;
  }
  static Status Close(Status outcome) { return outcome; }

 private:
  MeshVisitor& visitor_;
};

}  // namespace

Status ListMesh(std::FILE* input, std::FILE* output) {
  ListingSink sink(output);
  return WalkMesh(input, sink);
}

Status VisitMesh(std::FILE* input, MeshVisitor& visitor) {
  VisitorSink sink(visitor);
  return WalkMesh(input, sink);
}

}  // namespace shapemeasure
