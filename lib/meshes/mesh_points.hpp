// mesh_points — the vertex positions of a triangle mesh file as point lines, one vertex at a time.
//
// Input: the bytes of a mesh file, whose format is recognised from its content, never from a name,
// by the first of these rules that holds:
//   1. it starts with "ply" and a line end (LF or CR LF): PLY;
//   2. its size is known (a regular file) and is 84 + 50·count, count being the little-endian
//      32-bit number at bytes 80 to 83: binary STL (its 80-byte header may start with "solid");
//   3. one of its first 84 bytes is a control character other than the blanks of text (NUL to US
//      but tab, LF, VT, FF and CR; and DEL), and its size is unknown (a pipe) or below 84 +
//      50·count (a file cut short): binary STL, read up to its count (fewer facets than counted
//      is kBadVertex). A binary count field below 2^24 always holds a zero byte, so a stream is
//      told this way. A file longer than its count calls for is no binary STL, so that an image
//      named by mistake is not read as facets;
//   4. it starts with "solid" followed by a blank, a line end or the end: ascii STL;
//   5. within its first 64 KiB, its first line that is neither blank nor a comment ("#") starts
//      with a Wavefront OBJ statement (v, vt, vn, vp, f, l, p, o, g, s, mtllib, usemtl) followed
//      by a blank or a line end: OBJ;
//   otherwise it is kUnknownMeshFormat.
//
// PLY: "ply", then "format ascii|binary_little_endian|binary_big_endian 1.0", then "comment" and
// "obj_info" lines anywhere, "element NAME COUNT" (COUNT plain decimal digits, at most
// 4294967295) and its "property TYPE NAME" or "property list COUNTTYPE ITEMTYPE NAME" lines, and
// "end_header" with its line end (LF or CR LF). Words are separated by runs of blanks (space, tab,
// CR, VT, FF), case counts. TYPE is one of char int8 uchar uint8 short int16 ushort uint16 int
// int32 uint uint32 float float32 double float64; a list count type must be an integer type. The
// element "vertex" must have scalar properties x, y and z, once each, of any type and in any order
// among any others. The elements before the vertices are skipped by their declared layout (in
// binary, each list's length from its count, read in the count type; a negative count is "bad
// vertex."); the elements after them are never read. Ascii data is whitespace-separated words, line
// ends included, each at most 1024 bytes; a coordinate is read in its declared type (a float
// property as the nearest float, an integer property as a decimal integer within its type's range),
// the other values are passed over as words, and a list's count is read as an integer of its count
// type. The header keeps at most 4096 properties of the elements up to the vertices and lines of
// at most 4096 bytes (a comment or obj_info line may be of any length).
//
// STL: binary, an 80-byte header, a little-endian 32-bit facet count and 50-byte facets (normal,
// three vertices, a 2-byte attribute; all numbers little-endian 32-bit floats); ascii, "solid"
// and the rest of its line, then "facet normal n n n outer loop vertex x y z vertex x y z vertex
// x y z endloop endfacet" per facet (whitespace-separated words, numbers read as floats) and
// "endsolid", after which nothing is read. The end of the input between facets ends the mesh too.
// Each facet gives its three vertices, in order: a vertex shared by facets is printed each time.
//
// OBJ: every line whose first word is "v" is a vertex, x y z and an optional w, read as doubles,
// and nothing else on the line (a "#" word starts a comment); every other line is skipped. Line
// ends are LF or CR LF.
//
// Every number of ascii data (PLY, STL, OBJ) is one word as std::from_chars reads it, a leading
// '+' allowed: correctly rounded, "inf" and "nan" taken, a value beyond the type's range refused.
//
// Output: "x\ty\tz\n" per vertex in file order, each coordinate as the shortest decimal that reads
// back as the same double, the bytes of std::to_chars (lib/shortest_decimal writes them); a float
// is widened to double first, so its exact value is printed. The input is read in blocks of 64 KiB,
// so a stream may be read past the last vertex (never past the first 64 KiB after it). Lines go
// out in blocks while the input is read: memory does not depend on the size of the mesh, and on a
// failure the lines already made are written before it is returned.
//
// Failures (fault.hpp):
//   kUnknownMeshFormat   none of the rules above holds (the empty input included)
//   kHeader...           a PLY header that cannot be read, the fault saying why ("bad header:
//                        <why>."): kHeaderNoFormatLine, kHeaderUnknownFormat,
//                        kHeaderBadElementLine, kHeaderCountOutOfRange, kHeaderBadPropertyLine,
//                        kHeaderPropertyOutsideElement, kHeaderUnknownType, kHeaderUnknownLine,
//                        kHeaderLineTooLong, kHeaderTooManyProperties, kHeaderNoEnd,
//                        kHeaderNoVertexElement, kHeaderRepeatedVertexElement,
//                        kHeaderNoVertexCoordinates (one missing, a list, or given twice);
//                        nothing is printed
//   kBadVertex           the input ends before or inside a vertex (or a facet), an element before
//                        the vertices cannot be skipped, or an ascii vertex or facet is malformed
//                        (a word that is not the number or keyword expected)
//   kWriteError          the lines could not be written; reading stops at the first vertex after
//                        the loss is seen
#pragma once

#include <cstdio>
#include <functional>

#include "core/error.hpp"

namespace shapemeasure {

// Reads the mesh from input and writes its vertex lines to output.
Status PrintMeshPoints(std::FILE* input, std::FILE* output);

// Reads the mesh from input as PrintMeshPoints does and hands each vertex, in file order, to
// visit(x, y, z) instead of printing it: the doubles that PrintMeshPoints would print. The
// failures are the same but kWriteError, which cannot occur; the vertices handed on before a
// failure were read correctly. An exception thrown by visit leaves the reading through it.
using VertexVisitor = std::function<void(double x, double y, double z)>;
Status VisitMeshPoints(std::FILE* input, const VertexVisitor& visit);

// The control bytes of rule 3: NUL to US but tab, LF, VT, FF and CR; and DEL.
bool IsControl(unsigned char c);

}  // namespace shapemeasure
