// Writes the benchmark's input files (inputs.hpp says what each holds) into a folder, unless the
// folder already holds them for this plan and generator version.
//   bench_inputs FOLDER [--quick | --scale]
#include <tiffio.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <numbers>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/c_file.hpp"
#include "core/error.hpp"
#include "inputs.hpp"
#include "support/colliding_labels.hpp"

using namespace shapemeasure;

namespace {

namespace fs = std::filesystem;
using bench::InputPlan;
using bench::TorusGrid;

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2 * kPi;

// splitmix64: a fixed, portable sequence, so the inputs do not depend on the standard library's
// distributions.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
    z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
    return z ^ (z >> 31);
  }
  double Uniform() { return static_cast<double>(Next() >> 11) * 0x1p-53; }  // [0, 1)
  double Uniform(double low, double high) { return low + (high - low) * Uniform(); }
  std::uint32_t Below(std::uint32_t bound) {
    return static_cast<std::uint32_t>(Uniform() * static_cast<double>(bound));
  }

 private:
  std::uint64_t state_;
};

struct Vec3 {
  double x, y, z;
};

// A turn about z, then y, then x, so that no box or rectangle of the inputs lies along the axes.
Vec3 Tilt(Vec3 p, double aboutZ, double aboutY, double aboutX) {
  const double cz = std::cos(aboutZ), sz = std::sin(aboutZ);
  p = {cz * p.x - sz * p.y, sz * p.x + cz * p.y, p.z};
  const double cy = std::cos(aboutY), sy = std::sin(aboutY);
  p = {cy * p.x + sy * p.z, p.y, -sy * p.x + cy * p.z};
  const double cx = std::cos(aboutX), sx = std::sin(aboutX);
  return {p.x, cx * p.y - sx * p.z, sx * p.y + cx * p.z};
}

// Closes the file on every path; Finish reports whether every byte reached it.
class OutputFile {
 public:
  static Result<OutputFile> Open(const fs::path& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return Error("cannot create " + path.string() + ".");
    return OutputFile(f, path);
  }
  std::FILE* get() const { return file_.get(); }
  Status Finish() {
    const bool ok = std::ferror(file_.get()) == 0 && std::fclose(file_.release()) == 0;
    if (!ok) return Error("cannot write " + path_.string() + ".");
    return {};
  }

 private:
  OutputFile(std::FILE* f, fs::path path) : file_(f), path_(std::move(path)) {}
  UniqueFile file_;
  fs::path path_;
};

// The vertices of a bumpy torus on a grid of rings × sides, as the single floats a MESH file holds.
// The tube's radius and the ring's radius vary with the angles, so no two directions tie and the
// surface has dents as well as bulges.
std::vector<std::array<float, 3>> TorusVertices(const TorusGrid& grid, std::uint64_t seed) {
  Random random(seed);
  std::vector<std::array<float, 3>> vertices;
  vertices.reserve(grid.Vertices());
  for (std::uint32_t i = 0; i < grid.rings; ++i) {
    const double u = kTwoPi * i / grid.rings;
    const double ring = 10 * (1 + 0.08 * std::cos(3 * u));
    for (std::uint32_t j = 0; j < grid.sides; ++j) {
      const double v = kTwoPi * j / grid.sides;
      double tube =
          3 * (1 + 0.12 * std::sin(5 * u) * std::cos(2 * v) + 0.05 * std::sin(13 * u + 7 * v));
      tube += 0.006 * random.Uniform(-1, 1);
      const double spoke = ring + tube * std::cos(v);
      Vec3 p = Tilt({1.25 * spoke * std::cos(u), spoke * std::sin(u), 0.8 * tube * std::sin(v)},
                    0.7, 0.4, 0.25);
      vertices.push_back({static_cast<float>(p.x + 3), static_cast<float>(p.y - 1.5),
                          static_cast<float>(p.z + 2)});
    }
  }
  return vertices;
}

Status WriteTorusText(const fs::path& path, const TorusGrid& grid, std::uint64_t seed) {
  auto out = OutputFile::Open(path);
  if (!out) return out.failure();
  std::fprintf(out->get(), "%llu\t%llu\n", static_cast<unsigned long long>(grid.Vertices()),
               static_cast<unsigned long long>(grid.Faces()));
  for (const auto& v : TorusVertices(grid, seed))
    std::fprintf(out->get(), "%f\t%f\t%f\n", double{v[0]}, double{v[1]}, double{v[2]});
  return out->Finish();
}

void PutLittleEndian(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(value >> shift));
}

Status WriteMesh(const fs::path& path, const TorusGrid& grid, std::uint64_t seed) {
  auto out = OutputFile::Open(path);
  if (!out) return out.failure();
  std::fprintf(out->get(),
               "ply\nformat binary_little_endian 1.0\nelement vertex %llu\nproperty float x\n"
               "property float y\nproperty float z\nelement face %llu\nproperty uchar red\n"
               "property uchar green\nproperty uchar blue\n"
               "property list uchar int vertex_indices\nend_header\n",
               static_cast<unsigned long long>(grid.Vertices()),
               static_cast<unsigned long long>(grid.Faces()));
  std::string record;
  for (const auto& v : TorusVertices(grid, seed)) {
    record.clear();
    for (float c : v) PutLittleEndian(record, std::bit_cast<std::uint32_t>(c));
    std::fwrite(record.data(), 1, record.size(), out->get());
  }
  const auto index = [&](std::uint32_t i, std::uint32_t j) {
    return (i % grid.rings) * grid.sides + j % grid.sides;
  };
  for (std::uint32_t i = 0; i < grid.rings; ++i) {
    for (std::uint32_t j = 0; j < grid.sides; ++j) {
      const std::uint32_t a = index(i, j), b = index(i + 1, j), c = index(i + 1, j + 1),
                          d = index(i, j + 1);
      const std::array<std::array<std::uint32_t, 3>, 2> triangles{{{a, b, c}, {a, c, d}}};
      for (std::size_t t = 0; t < 2; ++t) {
        record.clear();
        record.push_back(static_cast<char>(i * 7));
        record.push_back(static_cast<char>(j * 13));
        record.push_back(static_cast<char>(128 + 60 * t));
        record.push_back(3);
        for (std::uint32_t corner : triangles[t]) PutLittleEndian(record, corner);
        std::fwrite(record.data(), 1, record.size(), out->get());
      }
    }
  }
  return out->Finish();
}

// A scan as binary little-endian PLY: the torus' vertices, each with a unit normal (pointing away
// from the torus' centre) and a colour, and no faces; meshpoints reads the positions among them.
Status WriteScan(const fs::path& path, const TorusGrid& grid, std::uint64_t seed) {
  std::string record = "ply\nformat binary_little_endian 1.0\ncomment bench scan\nelement vertex " +
                       std::to_string(grid.Vertices()) + "\n";
  for (const char* name : {"x", "y", "z", "nx", "ny", "nz"})
    record += std::string("property float ") + name + "\n";
  for (const char* name : {"red", "green", "blue"})
    record += std::string("property uchar ") + name + "\n";
  record += "end_header\n";
  auto out = OutputFile::Open(path);
  if (!out) return out.failure();
  std::fwrite(record.data(), 1, record.size(), out->get());
  std::uint32_t k = 0;
  for (const auto& v : TorusVertices(grid, seed)) {
    record.clear();
    const double d[3] = {v[0] - 3.0, v[1] + 1.5, v[2] - 2.0};
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (float c : v) PutLittleEndian(record, std::bit_cast<std::uint32_t>(c));
    for (double c : d)
      PutLittleEndian(record, std::bit_cast<std::uint32_t>(static_cast<float>(c / length)));
    for (unsigned shift : {0u, 8u, 16u})
      record.push_back(static_cast<char>((k * 2654435761u) >> shift));
    ++k;
    std::fwrite(record.data(), 1, record.size(), out->get());
  }
  return out->Finish();
}

Status WriteSphere(const fs::path& path, std::uint64_t count, std::uint64_t seed) {
  auto out = OutputFile::Open(path);
  if (!out) return out.failure();
  Random random(seed);
  for (std::uint64_t k = 0; k < count; ++k) {
    // Uniform z and longitude spread points evenly over the sphere's area.
    const double z = random.Uniform(-1, 1);
    const double longitude = random.Uniform(0, kTwoPi);
    const double across = std::sqrt(1 - z * z);
    std::fprintf(out->get(), "%.9f\t%.9f\t%.9f\n", 1 + 5 * across * std::cos(longitude),
                 -2 + 5 * across * std::sin(longitude), 0.5 + 5 * z);
  }
  return out->Finish();
}

// A Gaussian cloud in random order, with standard deviations 3, 2 and 1 along axes tilted away from
// the coordinate axes (Box-Muller on the fixed sequence).
Status WriteCloud(const fs::path& path, std::uint64_t count, std::uint64_t seed) {
  auto out = OutputFile::Open(path);
  if (!out) return out.failure();
  Random random(seed);
  const auto normal = [&random] {
    const double radius = std::sqrt(-2 * std::log(1 - random.Uniform()));
    return radius * std::cos(kTwoPi * random.Uniform());
  };
  for (std::uint64_t k = 0; k < count; ++k) {
    const double x = 3 * normal(), y = 2 * normal(), z = normal();
    const Vec3 p = Tilt({x, y, z}, 0.5, 0.3, 0.2);
    std::fprintf(out->get(), "%.9f\t%.9f\t%.9f\n", p.x + 1, p.y - 2, p.z + 0.5);
  }
  return out->Finish();
}

// An object's traced outline: points in order round three lobes with finer ripples, dented enough
// that the outline is far from convex, with a few pixels of noise across it.
Status WriteOutline(const fs::path& path, std::uint32_t count, std::uint64_t seed) {
  auto out = OutputFile::Open(path);
  if (!out) return out.failure();
  Random random(seed);
  const double turn = 0.3, c = std::cos(turn), s = std::sin(turn);
  for (std::uint32_t k = 0; k < count; ++k) {
    const double t = kTwoPi * (k + random.Uniform()) / count;
    const double r = 2000 * (1 + 0.22 * std::sin(3 * t + 0.4) + 0.09 * std::cos(7 * t) +
                             0.035 * std::sin(17 * t + 1)) +
                     random.Uniform(-3, 3);
    const double x = 1.3 * r * std::cos(t), y = r * std::sin(t);
    std::fprintf(out->get(), "%.3f\t%.3f\n", 4096 + c * x - s * y, 4096 + s * x + c * y);
  }
  return out->Finish();
}

// An ellipse, 3:1 and turned, with points evenly spread in its parameter and printed to six
// decimals.
Status WriteEllipse(const fs::path& path, std::uint32_t count) {
  auto out = OutputFile::Open(path);
  if (!out) return out.failure();
  const double turn = 0.4, c = std::cos(turn), s = std::sin(turn);
  for (std::uint32_t k = 0; k < count; ++k) {
    const double t = kTwoPi * k / count;
    const double x = 3000 * std::cos(t), y = 1000 * std::sin(t);
    std::fprintf(out->get(), "%.6f\t%.6f\n", 4096 + c * x - s * y, 4096 + s * x + c * y);
  }
  return out->Finish();
}

// A single line as long as the plan says: runs of a million digits and of a million blanks in turn
// (the last one cut short), then a line feed. The reader cuts it into pieces of at most 1023
// characters, and none is a point.
Status WriteLongLine(const fs::path& path, std::uint64_t bytes) {
  auto out = OutputFile::Open(path);
  if (!out) return out.failure();
  constexpr std::size_t kRun = 1'000'000;
  std::string digits(kRun, ' ');
  for (std::size_t k = 0; k < kRun; ++k) digits[k] = static_cast<char>('0' + (k + 1) % 10);
  const std::string blanks(kRun, ' ');
  for (std::uint64_t done = 0, run = 0; done < bytes; done += kRun, ++run) {
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(kRun, bytes - done));
    std::fwrite((run % 2 == 0 ? digits : blanks).data(), 1, size, out->get());
  }
  std::fputc('\n', out->get());
  return out->Finish();
}

struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};

// How a label image is stored: the 16- and 32-bit ones with the horizontal predictor, the 8-bit one
// in PackBits strips.
enum class Storage { kLzwStrips, kPackBitsStrips, kDeflateStrips, kLzwTiles };

template <class Label>
Status WriteLabelTiff(const fs::path& path, std::uint32_t side, Storage storage,
                      const std::vector<Label>& labels) {
  const int bits = storage == Storage::kPackBitsStrips ? 8 : 8 * sizeof(Label);
  std::unique_ptr<TIFF, TiffCloser> tif(TIFFOpen(path.c_str(), "wl"));
  if (!tif) return Error("cannot create " + path.string() + ".");
  TIFF* t = tif.get();
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, side);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, side);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  if (storage == Storage::kLzwTiles) {
    // Tiles of 256 x 256 samples, 128 KiB each, each starting a fresh LZW table.
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(t, TIFFTAG_TILEWIDTH, 256);
    TIFFSetField(t, TIFFTAG_TILELENGTH, 256);
  } else if (bits > 8) {
    // Strips of 16 rows, 256 KiB each at full size (512 KiB at 32 bits), each starting a fresh LZW
    // table or zlib stream.
    TIFFSetField(t, TIFFTAG_COMPRESSION,
                 storage == Storage::kLzwStrips ? COMPRESSION_LZW : COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
  } else {
    // libtiff's own choice of strip size, as most writers leave it: about 8 KiB, one row here.
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
  }
  if (storage == Storage::kLzwTiles) {
    // Whole tiles cut out of the image, the parts past its edges left 0.
    constexpr std::uint32_t kTile = 256;
    std::vector<Label> tile(std::size_t{kTile} * kTile);
    for (std::uint32_t top = 0; top < side; top += kTile) {
      for (std::uint32_t left = 0; left < side; left += kTile) {
        std::fill(tile.begin(), tile.end(), Label{0});
        for (std::uint32_t y = top; y < std::min(side, top + kTile); ++y)
          for (std::uint32_t x = left; x < std::min(side, left + kTile); ++x)
            tile[std::size_t{y - top} * kTile + (x - left)] = labels[std::size_t{y} * side + x];
        if (TIFFWriteTile(t, tile.data(), left, top, 0, 0) < 0)
          return Error("cannot write " + path.string() + ".");
      }
    }
    if (TIFFFlush(t) != 1) return Error("cannot write " + path.string() + ".");
    return {};
  }
  std::vector<std::uint8_t> row;
  for (std::uint32_t y = 0; y < side; ++y) {
    const Label* values = labels.data() + std::size_t{y} * side;
    if (bits > 8) {
      row.assign(reinterpret_cast<const std::uint8_t*>(values),
                 reinterpret_cast<const std::uint8_t*>(values + side));
    } else {
      row.assign(values, values + side);
    }
    if (TIFFWriteScanline(t, row.data(), y, 0) != 1)
      return Error("cannot write " + path.string() + ".");
  }
  if (TIFFFlush(t) != 1) return Error("cannot write " + path.string() + ".");
  return {};
}

// Voronoi cells round seeds jittered on a grid, with wavy borders; cell k has the label
// labelOf(k), drawn right after its seed, and pixels near a border between two cells are
// background 0, so objects are separate and rows hold long runs of one label.
template <class Label, class LabelOf>
std::vector<Label> VoronoiPicture(std::uint32_t side, std::uint32_t cellsPerSide, Random& random,
                                  LabelOf labelOf) {
  const double cell = static_cast<double>(side) / cellsPerSide;
  const std::size_t cells = std::size_t{cellsPerSide} * cellsPerSide;
  std::vector<double> seedX(cells), seedY(cells);
  std::vector<Label> label(cells);
  for (std::size_t k = 0; k < cells; ++k) {
    seedX[k] = (static_cast<double>(k % cellsPerSide) + 0.5 + random.Uniform(-0.3, 0.3)) * cell;
    seedY[k] = (static_cast<double>(k / cellsPerSide) + 0.5 + random.Uniform(-0.3, 0.3)) * cell;
    label[k] = labelOf(k);
  }
  std::vector<double> waveX(side), waveY(side);
  for (std::uint32_t k = 0; k < side; ++k) {
    waveX[k] = 0.15 * cell * std::sin(kTwoPi * k / (2.3 * cell));
    waveY[k] = 0.15 * cell * std::sin(kTwoPi * k / (1.7 * cell));
  }
  const auto last = static_cast<std::int64_t>(cellsPerSide) - 1;
  std::vector<Label> image(std::size_t{side} * side);
  for (std::uint32_t row = 0; row < side; ++row) {
    for (std::uint32_t column = 0; column < side; ++column) {
      const double x = column + 0.5 + waveY[row], y = row + 0.5 + waveX[column];
      const auto cx = static_cast<std::int64_t>(std::floor(x / cell));
      const auto cy = static_cast<std::int64_t>(std::floor(y / cell));
      double nearest = std::numeric_limits<double>::infinity(), second = nearest;
      std::size_t owner = 0;
      for (std::int64_t b = std::max<std::int64_t>(cy - 1, 0); b <= std::min(cy + 1, last); ++b) {
        for (std::int64_t a = std::max<std::int64_t>(cx - 1, 0); a <= std::min(cx + 1, last); ++a) {
          const auto k = static_cast<std::size_t>(b * (last + 1) + a);
          const double dx = x - seedX[k], dy = y - seedY[k], d = dx * dx + dy * dy;
          if (d < nearest) {
            second = nearest;
            nearest = d;
            owner = k;
          } else if (d < second) {
            second = d;
          }
        }
      }
      const bool border = std::sqrt(second) - std::sqrt(nearest) < 1.5;
      image[std::size_t{row} * side + column] = border ? 0 : label[owner];
    }
  }
  return image;
}

// The Voronoi picture with a random 16-bit label per cell, a few cells background.
std::vector<std::uint16_t> VoronoiLabels(std::uint32_t side, std::uint32_t cellsPerSide,
                                         std::uint64_t seed) {
  Random random(seed);
  std::vector<std::uint16_t> values(65535);
  std::iota(values.begin(), values.end(), std::uint16_t{1});
  for (std::size_t k = values.size() - 1; k > 0; --k)
    std::swap(values[k], values[random.Below(static_cast<std::uint32_t>(k + 1))]);
  return VoronoiPicture<std::uint16_t>(side, cellsPerSide, random, [&](std::size_t k) {
    return random.Uniform() < 0.08 ? std::uint16_t{0} : values[k % values.size()];
  });
}

// The Voronoi picture with labels spread over all 32 bits: cell k has label number k modulo
// `labels`, plus one, times an odd constant, so cells share a label only when `labels` is below
// their number, and no label is 0.
std::vector<std::uint32_t> Voronoi32Labels(std::uint32_t side, std::uint32_t cellsPerSide,
                                           std::uint32_t labels, std::uint64_t seed) {
  Random random(seed);
  return VoronoiPicture<std::uint32_t>(side, cellsPerSide, random, [labels](std::size_t k) {
    return static_cast<std::uint32_t>((k % labels + 1) * 0x9E3779B1u);
  });
}

// Each label a run of `side * side / labels.size()` pixels, in order along the rows.
std::vector<std::uint32_t> LabelRuns(std::uint32_t side, const std::vector<std::uint64_t>& labels) {
  std::vector<std::uint32_t> image(std::size_t{side} * side);
  const std::size_t run = image.size() / labels.size();
  for (std::size_t k = 0; k < image.size(); ++k)
    image[k] = static_cast<std::uint32_t>(labels[std::min(k / run, labels.size() - 1)]);
  return image;
}

// `count` distinct random 32-bit labels, none 0.
std::vector<std::uint64_t> SpreadLabels(std::uint32_t count, std::uint64_t seed) {
  Random random(seed);
  std::vector<std::uint64_t> labels;
  while (labels.size() < count) {
    for (std::size_t k = labels.size(); k < count; ++k) labels.push_back(1 + (random.Next() >> 33));
    std::sort(labels.begin(), labels.end());
    labels.erase(std::unique(labels.begin(), labels.end()), labels.end());
  }
  for (std::size_t k = labels.size() - 1; k > 0; --k)
    std::swap(labels[k], labels[random.Below(static_cast<std::uint32_t>(k + 1))]);
  return labels;
}

// Overlapping blobs on background 0: ellipses of many sizes and turns with wobbling rims, each
// with a label from 1 to 255, later blobs painted over earlier ones.
std::vector<std::uint16_t> BlobLabels(std::uint32_t side, std::uint32_t blobs, std::uint64_t seed) {
  Random random(seed);
  std::vector<std::uint16_t> image(std::size_t{side} * side, 0);
  const double largest = side / 51.0;
  for (std::uint32_t n = 0; n < blobs; ++n) {
    const double cx = random.Uniform(0, side), cy = random.Uniform(0, side);
    const double a = 4 * std::exp(random.Uniform() * std::log(std::max(largest, 4.0) / 4));
    const double b = a * random.Uniform(0.4, 1);
    const double turn = random.Uniform(0, kPi), c = std::cos(turn), s = std::sin(turn);
    const double lobes = 3 + random.Below(5), wobble = random.Uniform(0, 0.25);
    const double phase = random.Uniform(0, kTwoPi);
    const auto value = static_cast<std::uint16_t>(1 + random.Below(255));
    const double reach = a * (1 + wobble) + 1;
    const auto x0 = static_cast<std::int64_t>(std::max(0.0, std::floor(cx - reach)));
    const auto x1 = static_cast<std::int64_t>(std::min<double>(side - 1, std::ceil(cx + reach)));
    const auto y0 = static_cast<std::int64_t>(std::max(0.0, std::floor(cy - reach)));
    const auto y1 = static_cast<std::int64_t>(std::min<double>(side - 1, std::ceil(cy + reach)));
    for (std::int64_t y = y0; y <= y1; ++y) {
      for (std::int64_t x = x0; x <= x1; ++x) {
        const double dx = static_cast<double>(x) + 0.5 - cx, dy = static_cast<double>(y) + 0.5 - cy;
        const double u = (c * dx + s * dy) / a, v = (-s * dx + c * dy) / b;
        const double rim = 1 + wobble * std::sin(lobes * std::atan2(v, u) + phase);
        if (u * u + v * v <= rim * rim)
          image[static_cast<std::size_t>(y) * side + static_cast<std::size_t>(x)] = value;
      }
    }
  }
  return image;
}

// Writes one file under a temporary name and renames it when complete, so an interrupted run never
// leaves a truncated input that looks finished.
template <class Writer>
Status Make(const fs::path& folder, std::string_view name, Writer write) {
  const fs::path target = folder / name;
  const fs::path partial = folder / (std::string(name) + ".partial");
  std::fprintf(stderr, "bench_inputs: writing %s\n", target.c_str());
  if (Status written = write(partial); !written) return written;
  std::error_code error;
  fs::rename(partial, target, error);
  if (error) return Error("cannot rename " + partial.string() + ".");
  return {};
}

// The large torus text and the large MESH file share a seed: the text is the MESH file's vertex
// listing.
Status WriteAll(const fs::path& folder, const InputPlan& q) {
  using P = const fs::path&;
  Status s = Make(folder, bench::kTorusMid, [&](P p) { return WriteTorusText(p, q.torusMid, 19); });
  if (s)
    s = Make(folder, bench::kTorusSmall, [&](P p) { return WriteTorusText(p, q.torusSmall, 11); });
  if (s)
    s = Make(folder, bench::kTorusLarge, [&](P p) { return WriteTorusText(p, q.torusLarge, 12); });
  if (s) s = Make(folder, bench::kSphere, [&](P p) { return WriteSphere(p, q.spherePoints, 13); });
  if (s)
    s = Make(folder, bench::kOutlineSmall,
             [&](P p) { return WriteOutline(p, q.outlineSmall, 14); });
  if (s)
    s = Make(folder, bench::kOutlineLarge,
             [&](P p) { return WriteOutline(p, q.outlineLarge, 15); });
  if (s) s = Make(folder, bench::kEllipse, [&](P p) { return WriteEllipse(p, q.ellipsePoints); });
  if (s) s = Make(folder, bench::kMeshLarge, [&](P p) { return WriteMesh(p, q.meshLarge, 12); });
  if (s) s = Make(folder, bench::kMeshSmall, [&](P p) { return WriteMesh(p, q.meshSmall, 16); });
  if (s) s = Make(folder, bench::kScan, [&](P p) { return WriteScan(p, q.scan, 20); });
  if (s) s = Make(folder, bench::kLongLine, [&](P p) { return WriteLongLine(p, q.longLineBytes); });
  // One picture, stored in each of the ways the reader takes; drawn once, when it is needed.
  std::optional<std::vector<std::uint16_t>> voronoi;
  for (const auto& [name, storage] : {std::pair{bench::kLabels16, Storage::kLzwStrips},
                                      std::pair{bench::kLabels16Deflate, Storage::kDeflateStrips},
                                      std::pair{bench::kLabels16Tiled, Storage::kLzwTiles}}) {
    if (s) {
      s = Make(folder, name, [&](P p) {
        if (!voronoi) voronoi = VoronoiLabels(q.imageSide, q.labelCells, 17);
        return WriteLabelTiff(p, q.imageSide, storage, *voronoi);
      });
    }
  }
  if (s) {
    s = Make(folder, bench::kLabels16Large, [&](P p) {
      return WriteLabelTiff(p, q.largeImageSide, Storage::kLzwStrips,
                            VoronoiLabels(q.largeImageSide, q.largeLabelCells, 17));
    });
  }
  for (const auto& [name, labels] : {std::pair{bench::kLabels32Many, q.manyLabels},
                                     std::pair{bench::kLabels32Fewer, q.fewerLabels}}) {
    if (s) {
      s = Make(folder, name, [&](P p) {
        return WriteLabelTiff(p, q.imageSide, Storage::kLzwStrips,
                              Voronoi32Labels(q.imageSide, q.labelCells32, labels, 21));
      });
    }
  }
  if (s) {
    s = Make(folder, bench::kLabels32Colliding, [&](P p) {
      return WriteLabelTiff(p, q.collidingSide, Storage::kLzwStrips,
                            LabelRuns(q.collidingSide, CollidingLabels(q.collidingLabels, false)));
    });
  }
  if (s) {
    s = Make(folder, bench::kLabels32Spread, [&](P p) {
      return WriteLabelTiff(p, q.collidingSide, Storage::kLzwStrips,
                            LabelRuns(q.collidingSide, SpreadLabels(q.collidingLabels, 22)));
    });
  }
  if (s) {
    s = Make(folder, bench::kLabels8, [&](P p) {
      return WriteLabelTiff(p, q.imageSide, Storage::kPackBitsStrips,
                            BlobLabels(q.imageSide, q.blobs, 18));
    });
  }
  return s;
}

// The scaling plan, each shape with its own seed at every count.
Status WriteScale(const fs::path& folder) {
  Status s;
  for (const std::uint64_t n : bench::kScaleCounts) {
    using P = const fs::path&;
    if (s)
      s = Make(folder, bench::ScaleFile("cloud", n), [&](P p) { return WriteCloud(p, n, 21); });
    if (s)
      s = Make(folder, bench::ScaleFile("sphere", n), [&](P p) { return WriteSphere(p, n, 22); });
    if (s) {
      s = Make(folder, bench::ScaleFile("torus", n),
               [&](P p) { return WriteTorusText(p, bench::ScaleTorus(n), 23); });
    }
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view usage = "usage : bench_inputs FOLDER [--quick | --scale]";
  if (argc < 2 || argc > 3) return ReportFailure(Error(usage));
  const std::string_view option = argc == 3 ? argv[2] : "";
  if (argc == 3 && option != "--quick" && option != "--scale") return ReportFailure(Error(usage));
  const bool scale = option == "--scale";
  const InputPlan& plan = option == "--quick" ? bench::kQuickPlan : bench::kFullPlan;
  const fs::path folder = argv[1];
  const std::string stamp = "generator " + std::string(bench::kGeneratorVersion) + ", plan " +
                            (scale ? std::string("scale") : std::string(plan.name));

  {
    std::ifstream in(folder / bench::kStamp);
    std::string line;
    if (in && std::getline(in, line) && line == stamp) return 0;  // made before, from this plan
  }
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return ReportFailure(Error("cannot create " + folder.string() + "."));
  fs::remove(folder / bench::kStamp, error);
  if (Status written = scale ? WriteScale(folder) : WriteAll(folder, plan); !written)
    return ReportFailure(written.failure());
  std::ofstream out(folder / bench::kStamp);
  out << stamp << '\n';
  if (!out.flush())
    return ReportFailure(Error("cannot write the stamp in " + folder.string() + "."));
  return 0;
}
