// block_points: prints the points of the picture that compares the five 3D tools: the edges of a
// 4 × 2 × 1 block, one point every 0.25 along each edge (corners included, each once), centred at
// the origin and turned 30 degrees about z, then 20 degrees about x, so that no axis of the block
// lies on a direction the angle searches visit. One point per line, x, y and z tab-separated, as
// the 3D tools read them.
//   block_points
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>

int main() {
  constexpr std::array<double, 3> kSides = {4, 2, 1};
  constexpr double kSpacing = 0.25;
  const double turnZ = 30 * std::numbers::pi / 180, turnX = 20 * std::numbers::pi / 180;
  const double cz = std::cos(turnZ), sz = std::sin(turnZ), cx = std::cos(turnX),
               sx = std::sin(turnX);
  const auto steps = [&](std::size_t axis) { return static_cast<int>(kSides[axis] / kSpacing); };
  for (int i = 0; i <= steps(0); ++i)
    for (int j = 0; j <= steps(1); ++j)
      for (int k = 0; k <= steps(2); ++k) {
        // A point is on an edge when at least two of its coordinates are at a face of the block.
        const int atFaces =
            (i == 0 || i == steps(0)) + (j == 0 || j == steps(1)) + (k == 0 || k == steps(2));
        if (atFaces < 2) continue;
        const double x = i * kSpacing - kSides[0] / 2, y = j * kSpacing - kSides[1] / 2,
                     z = k * kSpacing - kSides[2] / 2;
        const double xr = x * cz - y * sz, yr = x * sz + y * cz;
        std::printf("%.6f\t%.6f\t%.6f\n", xr, yr * cx - z * sx, yr * sx + z * cx);
      }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
