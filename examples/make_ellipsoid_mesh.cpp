// Writes the bundled example mesh, examples/ellipsoid.mesh, on standard output:
//   build/demo/bin/make_ellipsoid_mesh > examples/ellipsoid.mesh
//
// An ellipsoid with half axes 6, 3.5 and 2 (so a box of about 12 x 7 x 4 around it), turned out of
// the coordinate axes and moved off the origin, as latitude rings of vertices between two poles.
// The poles lie on the long axis, so the farthest pair of vertices is exactly its length. Faces are
// triangles, coloured by latitude. The bytes are written little-endian whatever the host's order.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRings = 12;     // latitude bands from pole to pole
constexpr int kSegments = 24;  // vertices round each ring

void Put4(std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    std::putchar(static_cast<int>((value >> shift) & 0xFF));
}

struct Vertex {
  float x, y, z;
};

}  // namespace

int main() {
  const double pi = std::acos(-1.0);
  const double turnZ = 30 * pi / 180, turnX = 20 * pi / 180;

  std::vector<Vertex> vertices;
  auto add = [&](double along, double across, double up) {
    // The long axis starts along x; turn about z, then about x, then move the centre.
    const double x1 = along * std::cos(turnZ) - across * std::sin(turnZ);
    const double y1 = along * std::sin(turnZ) + across * std::cos(turnZ);
    const double y2 = y1 * std::cos(turnX) - up * std::sin(turnX);
    const double z2 = y1 * std::sin(turnX) + up * std::cos(turnX);
    vertices.push_back(
        {static_cast<float>(x1 + 10), static_cast<float>(y2 - 5), static_cast<float>(z2 + 3)});
  };
  add(6, 0, 0);
  for (int ring = 1; ring < kRings; ++ring) {
    const double latitude = pi * ring / kRings;
    for (int segment = 0; segment < kSegments; ++segment) {
      const double longitude = 2 * pi * segment / kSegments;
      add(6 * std::cos(latitude), 3.5 * std::sin(latitude) * std::cos(longitude),
          2 * std::sin(latitude) * std::sin(longitude));
    }
  }
  add(-6, 0, 0);

  struct Face {
    int band;
    std::uint32_t a, b, c;
  };
  std::vector<Face> faces;
  const auto at = [](int ring, int segment) {
    return static_cast<std::uint32_t>(1 + (ring - 1) * kSegments + segment % kSegments);
  };
  const auto last = static_cast<std::uint32_t>(vertices.size() - 1);
  for (int s = 0; s < kSegments; ++s) faces.push_back({0, 0, at(1, s), at(1, s + 1)});
  for (int ring = 1; ring + 1 < kRings; ++ring) {
    for (int s = 0; s < kSegments; ++s) {
      faces.push_back({ring, at(ring, s), at(ring + 1, s), at(ring + 1, s + 1)});
      faces.push_back({ring, at(ring, s), at(ring + 1, s + 1), at(ring, s + 1)});
    }
  }
  for (int s = 0; s < kSegments; ++s)
    faces.push_back({kRings - 1, last, at(kRings - 1, s + 1), at(kRings - 1, s)});

  std::printf(
      "ply\nformat binary_little_endian 1.0\nelement vertex %zu\nproperty float x\nproperty float "
      "y\n"
      "property float z\nelement face %zu\nproperty uchar red\nproperty uchar green\n"
      "property uchar blue\nproperty list uchar int vertex_indices\nend_header\n",
      vertices.size(), faces.size());
  for (const Vertex& v : vertices) {
    Put4(std::bit_cast<std::uint32_t>(v.x));
    Put4(std::bit_cast<std::uint32_t>(v.y));
    Put4(std::bit_cast<std::uint32_t>(v.z));
  }
  for (const Face& f : faces) {
    const int red = 255 * f.band / (kRings - 1);
    std::putchar(red);
    std::putchar(128);
    std::putchar(255 - red);
    std::putchar(3);
    Put4(f.a);
    Put4(f.b);
    Put4(f.c);
  }
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
