// mesh_listing — checks a MESH file and lists it as text, one record at a time.
//
// A MESH file is a triangle mesh with one colour per face, stored as binary little-endian PLY with
// one fixed header:
//   ply / format binary_little_endian 1.0 / element vertex V / property float x, y, z /
//   element face F / property uchar red, green, blue / property list uchar int vertex_indices /
//   end_header
// then V vertex records (x, y, z: little-endian single floats, 12 bytes) and F face records (red,
// green, blue, an index count that must be 3, then three little-endian 32-bit indices, each taken
// as unsigned and required below V: 16 bytes). Bytes after the last face are not read.
//
// Header matching (ReadMeshHeader): every ordinary character of the fixed text must match the
// next input byte exactly; each single space and each line end of the text matches any run of
// whitespace (space, tab, LF, VT, FF, CR), the empty run included. A count is plain decimal
// digits after optional whitespace, at most 4294967295, and must not be 0. "end_header" must be
// followed by exactly LF or CR LF, which closes the header: the first vertex record starts at the
// next byte whatever its value, so the header never swallows a vertex byte that looks like a
// blank.
//
// Output (ListMesh), each line made as soon as its record has been checked:
//   "%u\t%u\n"                       V, F
//   "%f\t%f\t%f\n"                   per vertex, x, y, z widened to double
//   "%u\t%u\t%u\t%d\t%d\t%d\n"       per face, the three indices, then red, green, blue
// Nothing of the mesh is kept: memory does not depend on its size. The body is read in blocks of a
// fixed size, never past the last face, and the listing is gathered in a fixed buffer that goes to
// the output whenever it could not take another line, and before ListMesh returns. On a failure
// the lines already made are written first. The vertex numbers are written by an exact integer
// rounding of the float's binary value, which gives the bytes of "%f".
//
// Failures (fault.hpp):
//   kBadHeader    the header departs from the fixed text, a count is missing, signed, too large
//                 or 0, or "end_header" is not followed by exactly LF or CR LF; nothing written
//   kBadVertex    a vertex record cut short by the end of the input
//   kBadFace      a face record cut short, an index count other than 3, or an index not below V
//   kWriteError   the listing could not be written; reading stops at the first record after the
//                 loss is seen (when a buffer of the listing is written out), so a lost listing
//                 does not drag through the rest of the file
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/error.hpp"

namespace shapemeasure {

struct MeshCounts {
  std::uint32_t vertices;
  std::uint32_t faces;
};

// Reads the header up to and including the line end after "end_header".
Result<MeshCounts> ReadMeshHeader(std::FILE* input);

// Reads the whole MESH file from input and writes its listing to output.
Status ListMesh(std::FILE* input, std::FILE* output);

// The records of a MESH file, in file order, each handed on once it has been checked: the counts
// first, then each vertex (the file's single floats), then each face (its three indices, each
// below the vertex count, and its red, green and blue).
class MeshVisitor {
 public:
  virtual ~MeshVisitor() = default;
  virtual void Counts(MeshCounts counts) = 0;
  virtual void Vertex(const float (&xyz)[3]) = 0;
  virtual void Face(const std::uint32_t (&index)[3], const unsigned char (&rgb)[3]) = 0;
};

// Reads the whole MESH file from input as ListMesh does and hands its records to visitor instead
// of listing them. The failures are ListMesh's but kWriteError, which cannot occur; the
// records handed on before a failure were read correctly. An exception thrown by the visitor
// leaves the reading through it.
Status VisitMesh(std::FILE* input, MeshVisitor& visitor);

}  // namespace shapemeasure
