// fuzz_targets — the parsers of outside input, the label tools' passes over what the image reader
// delivers and the searches of the point tools over any coordinates, each driven with arbitrary
// bytes the way the tools drive it and held to the properties every outcome must have.
//
// One function per target. Each takes any bytes, never fails on a refused input (a Failure is a
// normal outcome), sends warnings to a sink instead of standard error, and aborts the process
// (through CheckFuzzProperty) only when an outcome breaks a rule that no input may break:
//   FuzzImageReader  the bytes as a TIFF file, read with every part requested; a reading either
//                    fails with one of the reader's messages, prefixed with the path, or delivers
//                    height rows of width samples below 2^bits (of 1 to 16, 32 or 64 bits, in the
//                    block of that width); each warning is one of the reader's warning lines; all
//                    of it is exactly what the literal reader says and delivers, except where the
//                    literal reader stops at 32 or 64 bits per sample. The largest request is
//                    kFuzzMemoryLimit.
//   FuzzLabelPasses  the bytes as a TIFF file; where the reader delivers an image, the per-label
//                    sums of labelmoments and the outlines of labelhull (every label, the odd
//                    ones, none) are bit for bit those of the literal passes; for 32- and 64-bit
//                    samples the hashed sums and the outlines selected by ranges are those of the
//                    literal passes over the labels' ranks. The largest request is
//                    kFuzzLabelMemoryLimit.
//   FuzzMeshListing  the bytes as a MESH file; the listing and the message are byte for byte those
//                    of the literal listing.
//   FuzzMeshPoints   the bytes as a mesh file, read once as a stream and once as a regular file;
//                    a failure is one of meshpoints' messages, the output is point lines of
//                    three numbers each in its shortest form, and both readings give the same
//                    outcome unless the file's size makes it a binary STL.
//   FuzzAngleSearches the first byte chooses 3D (odd) or 2D (even), the step (one of 8, coarse
//                    enough for the literal searches) and the axis order, the rest are doubles,
//                    points of 3 or 2 coordinates; the box or rectangle search (with and without
//                    forcing its direction cells or extreme finder, over columns and over rows)
//                    and the diameter box or rectangle are bit for bit those of the literal ones.
//   FuzzExtremeFinder the first byte chooses how many directions (1 to 8), the rest are doubles:
//                    the last three per direction (scaled to length 1), the others points of
//                    three coordinates; the 3D extreme finder, with lists of two depths and with
//                    its cone tree, over the points as columns and as rows, refuses only a set
//                    with a coordinate it cannot project, and otherwise gives along each
//                    direction the least and greatest of the one-pass loop, bit for bit.
//   FuzzLeastRectangles the first byte chooses the measure (odd: width, even: area) and whether the
//                    doubles that follow are cut to small integers (bit 1), the rest are up to 24
//                    points of 2 coordinates; a set with a coordinate not finite is refused with
//                    its message, any other gives a rectangle exactly when two points differ; the
//                    calipers' edge is the first least of every hull edge compared exactly (on
//                    small integers) or within the stated bound of it, and every point lies in
//                    the rectangle up to the rounding of its projection.
//   FuzzVolumeBox    the first byte chooses coordinates of one signed byte (in quarters: repeated,
//                    collinear and coplanar points galore) or of eight, and whether the exact
//                    search's reach is lowered to 6 hull vertices (then up to 12 points are
//                    taken); the rest are up to 64 points.
//                    The least-volume box refuses exactly the sets with a non-finite coordinate,
//                    is absent exactly when all points are equal, has unit perpendicular axes and
//                    holds every point; beyond reach it is no larger than the 0.25-degree "sil"
//                    search, and on up to 16 points spanning space (magnitudes within the exact
//                    predicates' range) no larger than the least box of a brute force over every
//                    orientation a hull face and an edge, two edges and a third, or three edges
//                    fix.
//   FuzzPointList    the first byte chooses the dimension (odd: 3, even: 2), the rest is a point
//                    file; the points are bit for bit those of the literal reader.
//   FuzzRangeList    the bytes up to the first zero byte as a range list, as a command line would
//                    pass it, at the limit 65535 and at small limits; a list accepted at a small
//                    limit is accepted at 65535 and selects the same values up to the small limit;
//                    the ranges form accepts the same lists and its sorted, merged ranges name
//                    exactly the values the flags select.
// The libFuzzer programs call these from LLVMFuzzerTestOneInput; the test suite replays the
// checked-in corpora through the same functions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace shapemeasure {

// 64 MiB: large enough for every path of the reader, small enough that a few kilobytes which
// legitimately decode into a large image keep the executions fast and under the fuzzer's limits.
inline constexpr std::uint64_t kFuzzMemoryLimit = std::uint64_t{64} << 20;
// Less for the label passes, whose outline takes 32 bytes per row of the image besides it.
inline constexpr std::uint64_t kFuzzLabelMemoryLimit = std::uint64_t{16} << 20;

void FuzzImageReader(const std::uint8_t* data, std::size_t size);
void FuzzLabelPasses(const std::uint8_t* data, std::size_t size);
void FuzzMeshListing(const std::uint8_t* data, std::size_t size);
void FuzzMeshPoints(const std::uint8_t* data, std::size_t size);
void FuzzAngleSearches(const std::uint8_t* data, std::size_t size);
void FuzzExtremeFinder(const std::uint8_t* data, std::size_t size);
void FuzzLeastRectangles(const std::uint8_t* data, std::size_t size);
void FuzzVolumeBox(const std::uint8_t* data, std::size_t size);
void FuzzPointList(const std::uint8_t* data, std::size_t size);
void FuzzRangeList(const std::uint8_t* data, std::size_t size);

// Writes the property that failed on standard error and aborts, which the fuzzer reports as a
// finding with the input that caused it.
void CheckFuzzProperty(bool holds, const char* property);

}  // namespace shapemeasure
