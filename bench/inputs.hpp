// inputs — the benchmark's input files: their names and sizes, in one place so that the generator
// (make_inputs.cpp) writes what the driver (driver.cpp) expects to find.
//
// Every file is made from fixed seeds, so a given plan always yields the same bytes on one machine.
// The full plan holds the sizes the timings are quoted for; the quick plan holds small versions of
// the same shapes for a smoke run.
//
//   torus_small.txt, torus_mid.txt, torus_large.txt
//       a bumpy, tilted torus (not convex): a count line "V<TAB>F", then one
//       "%f<TAB>%f<TAB>%f" line per vertex, as meshtext lists the vertices of a mesh
//   sphere.txt
//       points spread evenly over a sphere, so every point is on the convex hull
//   outline_small.txt, outline_large.txt
//       "x<TAB>y" lines along a noisy, lobed closed outline, in order round it, in pixel-like units
//   ellipse.txt
//       "x<TAB>y" lines evenly round an ellipse, in order round it: every point on the hull, so
//       that no filter drops any, for the 2D searches at fine steps
//   mesh_small.mesh, mesh_large.mesh
//       MESH files (binary little-endian PLY) of a bumpy torus: a grid of rings × sides vertices
//       and twice as many faces
//   scan.ply
//       binary little-endian PLY of a bumpy torus' vertices with normals and colours and no faces,
//       a grid of rings × sides vertices, for meshpoints
//   labels16.tif
//       16-bit labels, LZW with the horizontal predictor: wavy Voronoi cells with random labels,
//       some left as background 0, split by background borders
//   labels16_deflate.tif, labels16_tiled.tif
//       the same picture as labels16.tif: Deflate with the horizontal predictor in strips of 16
//       rows; LZW with the horizontal predictor in tiles of 256 x 256
//   labels16_large.tif
//       16-bit labels stored as labels16.tif: wavy Voronoi cells of the same size on a side twice
//       as long (four times the pixels), to show that the label tools' peak memory follows a
//       strip, not the image
//   labels32_many.tif, labels32_fewer.tif
//       32-bit labels, LZW with the horizontal predictor in strips of 16 rows: one picture of
//       1000 x 1000 wavy Voronoi cells as in labels16.tif (about 40 pixels inside each), its
//       labels spread over all 32 bits: a label of its own for every cell (a million labels), or
//       60,000 labels each shared by cells far apart
//   labels32_colliding.tif, labels32_spread.tif
//       32-bit labels stored as labels32_many.tif, on a square of 1000 x 1000 pixels: runs of five
//       pixels, each label one run, rows of 200 labels; 200,000 labels whose Fibonacci hashes all
//       fall in one run of the hash table's slots (tests/support/colliding_labels.hpp), or as many
//       random labels in the same picture
//   labels8.tif
//       8-bit labels, PackBits: overlapping wobbly blobs of 255 labels on background 0
//   long_line.txt
//       one line and its line feed: runs of a million digits and a million blanks in turn, for
//       the point reader's long pieces
//
// The scaling plan (bench_inputs FOLDER --scale) holds three shapes at each of kScaleCounts points,
// for the growth of the 3D angle-search tools with the point count (ScaleFile names them):
//   cloud_N.txt   a tilted Gaussian cloud, "%.9f<TAB>%.9f<TAB>%.9f" lines in random order: few
//                 points on the hull
//   sphere_N.txt  points spread evenly over a sphere, as sphere.txt: every point on the hull
//   torus_N.txt   the bumpy torus of torus_*.txt, its vertices in mesh order
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace shapemeasure {

namespace bench {

struct TorusGrid {
  std::uint32_t rings;  // around the torus' axis
  std::uint32_t sides;  // around each ring's tube
  std::uint64_t Vertices() const { return std::uint64_t{rings} * sides; }
  std::uint64_t Faces() const { return 2 * Vertices(); }
};

struct InputPlan {
  std::string_view name;  // "full" or "quick"; recorded with the files to tell stale ones
  TorusGrid torusMid, torusSmall, torusLarge;
  std::uint32_t spherePoints;
  std::uint32_t outlineSmall, outlineLarge;
  std::uint32_t ellipsePoints;
  TorusGrid meshLarge, meshSmall;
  TorusGrid scan;
  std::uint32_t imageSide;                // both label images are square
  std::uint32_t labelCells;               // Voronoi cells per side of the 16-bit image
  std::uint32_t largeImageSide;           // labels16_large.tif, square too
  std::uint32_t largeLabelCells;          // its Voronoi cells per side
  std::uint32_t labelCells32;             // Voronoi cells per side of the 32-bit images
  std::uint32_t manyLabels, fewerLabels;  // labels of the 32-bit images
  std::uint32_t collidingSide;            // the colliding and spread images, square
  std::uint32_t collidingLabels;          // their labels: five pixels each
  std::uint32_t blobs;                    // blobs of the 8-bit image
  std::uint64_t longLineBytes;            // the single line of long_line.txt, its line feed aside
};

// The two plans in one table, each input's full size beside its quick one.
inline constexpr InputPlan Plan(bool quick) {
  const auto size = [quick](auto full, auto small) { return quick ? small : full; };
  using Grid = TorusGrid;
  return {
      .name = size("full", "quick"),
      .torusMid = size(Grid{400, 250}, Grid{40, 25}),
      .torusSmall = size(Grid{800, 250}, Grid{80, 25}),
      .torusLarge = size(Grid{2000, 500}, Grid{200, 50}),
      .spherePoints = size(200'000u, 2000u),
      .outlineSmall = size(100'000u, 1000u),
      .outlineLarge = size(1'000'000u, 10'000u),
      .ellipsePoints = size(1'000'000u, 10'000u),
      .meshLarge = size(Grid{2000, 500}, Grid{200, 50}),
      .meshSmall = size(Grid{40, 25}, Grid{40, 25}),
      .scan = size(Grid{2000, 500}, Grid{200, 50}),
      .imageSide = size(8192u, 512u),
      .labelCells = size(160u, 10u),
      .largeImageSide = size(16384u, 1024u),
      .largeLabelCells = size(320u, 20u),
      .labelCells32 = size(1000u, 100u),
      .manyLabels = size(1'000'000u, 10'000u),
      .fewerLabels = size(60'000u, 600u),
      .collidingSide = size(1000u, 100u),
      .collidingLabels = size(200'000u, 2000u),
      .blobs = size(6000u, 25u),
      .longLineBytes = size(std::uint64_t{1'000'000'000}, std::uint64_t{10'000'000}),
  };
}

inline constexpr InputPlan kFullPlan = Plan(false);
inline constexpr InputPlan kQuickPlan = Plan(true);

// The files' names, one declaration per kind of input in the list above.
inline constexpr std::string_view kTorusSmall = "torus_small.txt", kTorusMid = "torus_mid.txt",
                                  kTorusLarge = "torus_large.txt";
inline constexpr std::string_view kSphere = "sphere.txt";
inline constexpr std::string_view kOutlineSmall = "outline_small.txt",
                                  kOutlineLarge = "outline_large.txt";
inline constexpr std::string_view kEllipse = "ellipse.txt";
inline constexpr std::string_view kMeshSmall = "mesh_small.mesh", kMeshLarge = "mesh_large.mesh";
inline constexpr std::string_view kScan = "scan.ply";
inline constexpr std::string_view kLabels16 = "labels16.tif";
inline constexpr std::string_view kLabels16Deflate = "labels16_deflate.tif";
inline constexpr std::string_view kLabels16Tiled = "labels16_tiled.tif";
inline constexpr std::string_view kLabels16Large = "labels16_large.tif";
inline constexpr std::string_view kLabels32Many = "labels32_many.tif";
inline constexpr std::string_view kLabels32Fewer = "labels32_fewer.tif";
inline constexpr std::string_view kLabels32Colliding = "labels32_colliding.tif",
                                  kLabels32Spread = "labels32_spread.tif";
inline constexpr std::string_view kLabels8 = "labels8.tif";
inline constexpr std::string_view kLongLine = "long_line.txt";

// The scaling plan's point counts, and each of its files' name.
inline constexpr std::uint64_t kScaleCounts[] = {10'000, 100'000, 1'000'000, 10'000'000};
inline constexpr std::string_view kScaleShapes[] = {"cloud", "sphere", "torus"};
// The torus grid for a count of the scaling plan: about ten rings for each side, to the count
// exactly.
inline constexpr TorusGrid ScaleTorus(std::uint64_t count) {
  const std::uint32_t sides = count >= 10'000'000  ? 1000
                              : count >= 1'000'000 ? 500
                              : count >= 100'000   ? 100
                                                   : 50;
  return {static_cast<std::uint32_t>(count / sides), sides};
}
inline std::string ScaleFile(std::string_view shape, std::uint64_t count) {
  int exponent = 0;
  for (std::uint64_t c = count; c >= 10; c /= 10) ++exponent;
  return std::string(shape) + "_1e" + std::to_string(exponent) + ".txt";
}

// Written last, holding the version and plan name; a folder whose stamp differs is made anew.
inline constexpr std::string_view kStamp = "inputs.stamp";
// Raise when the generator changes what it writes, so cached inputs are not reused.
inline constexpr std::string_view kGeneratorVersion = "8";

}  // namespace bench

}  // namespace shapemeasure
