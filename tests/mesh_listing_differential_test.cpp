// The block listing of MESH files against the literal one (a printf per line, a
// read per field): generated valid, truncated and damaged files must give the
// same bytes and the same outcome.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "meshes/mesh_listing.hpp"
#include "reference/literal_mesh_listing.hpp"

namespace shapemeasure {

namespace {

// Runs two mesh listers over the same bytes and requires equal output and an equal failure
// message. MeshGenerator builds a MESH file from a fixed seed, Run passes it to one lister through
// temporary files and returns an Outcome, and ExpectSameListing does this for both listers and
// compares. The tests list whole meshes first, then meshes cut short or with bytes overwritten.
// Draws share one random state, so adding, removing or reordering a draw changes the inputs that
// follow it.
struct Outcome {
  std::string listing;
  std::string message;  // empty when the listing succeeded
};

template <class List>
Outcome Run(List list, const std::string& bytes) {
  std::FILE* input = std::tmpfile();
  std::FILE* output = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), input);
  std::rewind(input);
  const Status status = list(input, output);
  Outcome outcome{"", status ? "" : status.failure().message()};
  // A stream open for update needs a flush or a reposition between writing and reading; the rewind
  // also brings the reading back to the start of the listing.
  std::fflush(output);
  std::rewind(output);
  char block[4096];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, output)) != 0;)
    outcome.listing.append(block, got);
  std::fclose(input);
  std::fclose(output);
  return outcome;
}

void ExpectSameListing(const std::string& bytes) {
  const Outcome got = Run([](std::FILE* in, std::FILE* out) { return ListMesh(in, out); }, bytes);
  const Outcome want =
      Run([](std::FILE* in, std::FILE* out) { return literal::ListMesh(in, out); }, bytes);
  // A differing message does not end the check, so the listings are still compared. The last
  // comparison is wrapped in EXPECT_TRUE, which reports a mismatch without printing two listings
  // of possibly thousands of lines.
  EXPECT_EQ(got.message, want.message);
  ASSERT_EQ(got.listing.size(), want.listing.size());
  EXPECT_TRUE(got.listing == want.listing);
}

class MeshGenerator {
 public:
  explicit MeshGenerator(unsigned seed) : random_(seed) {}

  std::uint32_t Bits() { return static_cast<std::uint32_t>(random_()); }
  // n must not be 0, since the remainder would be undefined; Mesh therefore needs at least one
  // vertex as soon as it has a face.
  std::uint32_t Below(std::uint32_t n) { return Bits() % n; }

  // One of the five runs is empty, so neighbouring words may touch, as in "plyformat".
  std::string Blank() {
    const std::string runs[] = {" ", "\n", "\r\n", "", " \t\v\f\r\n"};
    return runs[Below(5)];
  }

  std::string Header(std::uint32_t vertices, std::uint32_t faces) {
    const std::string words[] = {"ply",
                                 "format",
                                 "binary_little_endian",
                                 "1.0",
                                 "element",
                                 "vertex",
                                 std::to_string(vertices),
                                 "property",
                                 "float",
                                 "x",
                                 "property",
                                 "float",
                                 "y",
                                 "property",
                                 "float",
                                 "z",
                                 "element",
                                 "face",
                                 std::to_string(faces),
                                 "property",
                                 "uchar",
                                 "red",
                                 "property",
                                 "uchar",
                                 "green",
                                 "property",
                                 "uchar",
                                 "blue",
                                 "property",
                                 "list",
                                 "uchar",
                                 "int",
                                 "vertex_indices",
                                 "end_header"};
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : Blank()) + word;
    // The binary body starts right after this single line end, so no random run is drawn here.
    return text + (Below(2) ? "\n" : "\r\n");
  }

  void Put32(std::string& bytes, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(value >> shift & 0xFF);
  }

  // A float from every class: ordinary sizes most of the time, otherwise any
  // bit pattern.
  std::uint32_t Coordinate() {
    std::uint32_t bits = Bits();
    // Three draws in four keep the sign and the 23 fraction bits and replace the exponent field by
    // 110 to 159, giving magnitudes from 2^-17 to just under 2^33. The others may be infinities,
    // NaNs or subnormals.
    if (Below(4) != 0) bits = (bits & 0x807FFFFF) | (110 + Below(50)) << 23;
    return bits;
  }

  // A vertex takes 12 bytes and a face 16: three colours, the count 3 and three indices below the
  // vertex count.
  std::string Mesh(std::uint32_t vertices, std::uint32_t faces) {
    std::string bytes = Header(vertices, faces);
    for (std::uint32_t k = 0; k < 3 * vertices; ++k) Put32(bytes, Coordinate());
    for (std::uint32_t k = 0; k < faces; ++k) {
      for (int c = 0; c < 3; ++c) bytes += static_cast<char>(Below(256));
      bytes += '\3';
      for (int i = 0; i < 3; ++i) Put32(bytes, Below(vertices));
    }
    return bytes;
  }

 private:
  std::mt19937 random_;
};

TEST(MeshListingDifferential, ValidMeshesListAsTheLiteralListing) {
  MeshGenerator generate(1);
  for (const std::uint32_t vertices : {1u, 2u, 7u, 3000u, 12000u})
    for (const std::uint32_t faces : {1u, 5u, 9000u}) {
      SCOPED_TRACE(std::to_string(vertices) + " vertices, " + std::to_string(faces) + " faces");
      ExpectSameListing(generate.Mesh(vertices, faces) + (faces == 5 ? "trailing bytes" : ""));
    }
}

// Cut anywhere, or with one byte changed anywhere: header, vertices, face
// counts and indices.
TEST(MeshListingDifferential, DamagedMeshesFailAsTheLiteralListing) {
  MeshGenerator generate(2);
  const std::string mesh = generate.Mesh(3000, 3000);
  // "end_header" has 10 characters, so body is the offset of the line end that follows it.
  const std::size_t body = mesh.find("end_header") + 10;
  for (int k = 0; k < 40; ++k) {
    // The first 20 cuts may fall anywhere; the others fall within the last 48000 bytes, which are
    // the 3000 faces.
    const std::size_t cut = k < 20 ? generate.Below(static_cast<std::uint32_t>(mesh.size()))
                                   : mesh.size() - generate.Below(16 * 3000);
    SCOPED_TRACE("cut at " + std::to_string(cut));
    ExpectSameListing(mesh.substr(0, cut));
  }
  for (int k = 0; k < 40; ++k) {
    std::string damaged = mesh;
    const std::size_t at = k < 10 ? generate.Below(static_cast<std::uint32_t>(body))
                                  : mesh.size() - generate.Below(16 * 3000);
    damaged[at] = static_cast<char>(k % 3 == 0 ? 0xFF : generate.Below(256));
    SCOPED_TRACE("byte changed at " + std::to_string(at));
    ExpectSameListing(damaged);
  }
  // Indices at and around the bound: V − 1 passes, V and 2^32 − 1 do not.
  for (const std::uint32_t index : {2999u, 3000u, 0xFFFFFFFFu})
    for (std::size_t field = 1; field <= 3; ++field) {
      std::string damaged = mesh;
      // Counting back from the end, the draw picks a face and field picks its index: 1 is the
      // third index, 3 the first.
      const std::size_t at = mesh.size() - 16 * generate.Below(3000) - 4 * field;
      for (std::size_t byte = 0; byte < 4; ++byte)
        damaged[at + byte] = static_cast<char>(index >> (8 * byte) & 0xFF);
      ExpectSameListing(damaged);
    }
}

}  // namespace

}  // namespace shapemeasure
