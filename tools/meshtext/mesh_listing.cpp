#include "mesh_listing.hpp"

#include <bit>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

#include "block_io.hpp"
#include "byte_order.hpp"
#include "numtext.hpp"
#include "text_chars.hpp"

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
  const Failure bad = Error("bad header.");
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

Status ListMesh(std::FILE* input, std::FILE* output) {
  const auto counts = ReadMeshHeader(input);
  if (!counts) return counts.failure();
  const std::uint32_t V = counts->vertices;
  const std::uint32_t F = counts->faces;

  // The body is read up to its last byte and no further: a pipe that stays open after the mesh
  // must not keep the listing waiting for bytes it would ignore.
  BlockReader body(input, std::uint64_t{V} * kVertexSize + std::uint64_t{F} * kFaceSize);
  LineWriter listing(output, kLongestLine);

  char* line = listing.Line();
  line = std::to_chars(line, line + 10, V).ptr;
  *line++ = '\t';
  line = std::to_chars(line, line + 10, F).ptr;
  *line++ = '\n';
  listing.Commit(line);
  if (std::ferror(output) != 0) return Error("write error.");

  for (std::uint32_t k = 0; k < V; ++k) {
    const unsigned char* record = body.Take(kVertexSize);
    if (record == nullptr) return listing.Close(Error("bad vertex."));
    line = listing.Line();
    line = FormatFloatFixed(line, std::bit_cast<float>(Little32(record)));
    *line++ = '\t';
    line = FormatFloatFixed(line, std::bit_cast<float>(Little32(record + 4)));
    *line++ = '\t';
    line = FormatFloatFixed(line, std::bit_cast<float>(Little32(record + 8)));
    *line++ = '\n';
    listing.Commit(line);
    if (listing.lost()) return Error("write error.");
  }

  for (std::uint32_t k = 0; k < F; ++k) {
    const unsigned char* record = body.Take(kFaceSize);
    if (record == nullptr || record[3] != 3) return listing.Close(Error("bad face."));
    const std::uint32_t index[3] = {Little32(record + 4), Little32(record + 8),
                                    Little32(record + 12)};
    if (index[0] >= V || index[1] >= V || index[2] >= V) return listing.Close(Error("bad face."));
    line = listing.Line();
    for (const std::uint32_t i : index) {
      line = std::to_chars(line, line + 10, i).ptr;
      *line++ = '\t';
    }
    for (int c = 0; c < 3; ++c) {
      line = std::to_chars(line, line + 3, record[c]).ptr;
      *line++ = c == 2 ? '\n' : '\t';
    }
    listing.Commit(line);
    if (listing.lost()) return Error("write error.");
  }
  return listing.Close({});
}
