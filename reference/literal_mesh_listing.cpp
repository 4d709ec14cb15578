// The MESH listing's literal form, kept as the reference for the fast listing: getc and fread
// per field, one fprintf per line.
#include "reference/literal_mesh_listing.hpp"

#include <bit>
#include <cstdint>
#include <optional>
#include <string_view>

namespace shapemeasure {

namespace literal {
namespace {

// The closing line end is not part of this text: it is matched on its own, exactly, after it.
constexpr std::string_view kHeaderText =
    "ply\nformat binary_little_endian 1.0\nelement vertex %u\nproperty float x\n"
    "property float y\nproperty float z\nelement face %u\nproperty uchar red\n"
    "property uchar green\nproperty uchar blue\nproperty list uchar int vertex_indices\n"
    "end_header";

bool IsWhitespace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void SkipWhitespace(std::FILE* input) {
  int c;
  do c = std::getc(input);
  while (IsWhitespace(c));
  if (c != EOF) std::ungetc(c, input);
}

// Plain decimal digits after optional whitespace; a sign, no digit at all, or a value above the
// 32-bit range is no count.
std::optional<std::uint32_t> ReadCount(std::FILE* input) {
  SkipWhitespace(input);
  std::uint64_t value = 0;
  bool anyDigit = false;
  int c;
  while ((c = std::getc(input)) >= '0' && c <= '9') {
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > UINT32_MAX) return std::nullopt;
    anyDigit = true;
  }
  if (c != EOF) std::ungetc(c, input);
  if (!anyDigit) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// Red, green, blue, then the index count, which must be 3, then three indices below V. A byte
// missing because the input ended fails like a wrong one.
bool ReadFace(std::FILE* input, std::uint32_t V, int (&colour)[3], std::uint32_t (&index)[3]) {
  for (int& c : colour)
    if ((c = std::getc(input)) == EOF) return false;
  if (std::getc(input) != 3) return false;
  for (std::uint32_t& i : index)
    if (!literal::Normal4(input, i) || i >= V) return false;
  return true;
}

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

bool Normal4(std::FILE* input, std::uint32_t& destination) {
  unsigned char bytes[4];
  if (std::fread(bytes, 1, 4, input) != 4) return false;
  destination = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                static_cast<std::uint32_t>(bytes[2]) << 16 |
                static_cast<std::uint32_t>(bytes[3]) << 24;
  return true;
}

Status ListMesh(std::FILE* input, std::FILE* output) {
  const auto counts = literal::ReadMeshHeader(input);
  if (!counts) return counts.failure();
  const std::uint32_t V = counts->vertices;
  const std::uint32_t F = counts->faces;

  // Checked after every record: a stream error is sticky, so this costs a flag test, and a lost
  // listing stops the reading instead of converting the rest of the file for nothing.
  const auto lost = [output] { return std::ferror(output) != 0; };

  std::fprintf(output, "%u\t%u\n", V, F);
  if (lost()) return Error("write error.");

  for (std::uint32_t k = 0; k < V; ++k) {
    std::uint32_t field[3];
    if (!literal::Normal4(input, field[0]) || !literal::Normal4(input, field[1]) ||
        !literal::Normal4(input, field[2]))
      return Error("bad vertex.");
    std::fprintf(output, "%f\t%f\t%f\n", static_cast<double>(std::bit_cast<float>(field[0])),
                 static_cast<double>(std::bit_cast<float>(field[1])),
                 static_cast<double>(std::bit_cast<float>(field[2])));
    if (lost()) return Error("write error.");
  }

  for (std::uint32_t k = 0; k < F; ++k) {
    int colour[3];
    std::uint32_t index[3];
    if (!ReadFace(input, V, colour, index)) return Error("bad face.");
    std::fprintf(output, "%u\t%u\t%u\t%d\t%d\t%d\n", index[0], index[1], index[2], colour[0],
                 colour[1], colour[2]);
    if (lost()) return Error("write error.");
  }
  return {};
}
}  // namespace literal

}  // namespace shapemeasure
