// Writes the bundled example label image: a few labelled objects of different shapes and
// orientations on background 0, as an uncompressed 8-bit grey-level TIFF (little-endian, one
// strip).
//   make_label_image OUTPUT.tif
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

// Both dimensions are also stored as 16-bit directory values, so neither may exceed 65535.
constexpr int kWidth = 160;
constexpr int kHeight = 120;

struct Ellipse {
  std::uint8_t label;
  double cx, cy, a, b, degrees;  // centre, half axes, turn of the a axis from +x towards +y
  bool Contains(double x, double y) const {
    // Turns the offset from the centre back by the ellipse's angle: u is the distance along the a
    // axis and v along the b axis, so the test below needs no angle.
    const double t = degrees * std::numbers::pi / 180, dx = x - cx, dy = y - cy;
    const double u = dx * std::cos(t) + dy * std::sin(t), v = -dx * std::sin(t) + dy * std::cos(t);
    return (u / a) * (u / a) + (v / b) * (v / b) <= 1;
  }
};

struct Box {
  std::uint8_t label;
  double cx, cy, halfLength, halfWidth, degrees;
  bool Contains(double x, double y) const {
    const double t = degrees * std::numbers::pi / 180, dx = x - cx, dy = y - cy;
    const double u = dx * std::cos(t) + dy * std::sin(t), v = -dx * std::sin(t) + dy * std::cos(t);
    // The limits are half extents: box 5, unturned with centre x 82 and half length 4, spans x
    // from 78 to 86, which is 8 pixel centres.
    return std::fabs(u) <= halfLength && std::fabs(v) <= halfWidth;
  }
};

// Low byte first, to match the "II" mark in the header; bits above the lowest 16 are lost.
void Put16(std::vector<std::uint8_t>& out, unsigned v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xff));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xffff);
  Put16(out, v >> 16);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage : make_label_image OUTPUT.tif\n", stderr);
    return 1;
  }
  const Ellipse ellipses[] = {
      {1, 42, 32, 30, 11, 30}, {2, 118, 36, 22, 13, -60}, {4, 118, 92, 16, 16, 0}};
  const Box boxes[] = {{3, 46, 88, 28, 9, 15}, {5, 82, 62, 4, 40, 0}};
  std::vector<std::uint8_t> pixels(kWidth * kHeight, 0);
  for (int i = 0; i < kHeight; ++i)
    for (int j = 0; j < kWidth; ++j) {
      // Shapes are tested at the pixel's centre, half a unit in from its corner.
      const double x = j + 0.5, y = i + 0.5;
      std::uint8_t& p = pixels[static_cast<std::size_t>(i * kWidth + j)];
      // A later match overwrites an earlier one, so boxes would win over ellipses where shapes
      // overlap.
      for (const auto& e : ellipses)
        if (e.Contains(x, y)) p = e.label;
      for (const auto& b : boxes)
        if (b.Contains(x, y)) p = b.label;
    }

  // Header, then the directory at offset 8, then the one strip.
  const std::uint16_t entries[][4] = {// tag, type (3 SHORT, 4 LONG), count, value
                                      {256, 3, 1, kWidth}, {257, 3, 1, kHeight}, {258, 3, 1, 8},
                                      {259, 3, 1, 1},      {262, 3, 1, 1},       {273, 4, 1, 0},
                                      {277, 3, 1, 1},      {278, 3, 1, kHeight}, {279, 4, 1, 0},
                                      {284, 3, 1, 1}};
  const std::uint32_t count = sizeof entries / sizeof entries[0];
  // Header 8, entry count 2, ten entries of 12 bytes and the 4-byte link to the next directory:
  // the pixels start at byte 134.
  const std::uint32_t stripOffset = 8 + 2 + count * 12 + 4;
  std::vector<std::uint8_t> out{'I', 'I'};
  Put16(out, 42);
  Put32(out, 8);
  Put16(out, count);
  // TIFF wants the entries in ascending tag order, so a new one must be inserted in its place in
  // the table.
  for (const auto& e : entries) {
    Put16(out, e[0]);
    Put16(out, e[1]);
    Put32(out, e[2]);
    // The strip's offset (273) and byte count (279) are 0 in the table and filled in here, as 134
    // and 19200.
    const std::uint32_t value = e[0] == 273 ? stripOffset : e[0] == 279 ? kWidth * kHeight : e[3];
    // A SHORT takes the first two bytes of the 4-byte value field; the zero padding keeps the
    // entry at 12 bytes.
    if (e[1] == 3) {
      Put16(out, value);
      Put16(out, 0);
    } else {
      Put32(out, value);
    }
  }
  Put32(out, 0);  // no further directory
  out.insert(out.end(), pixels.begin(), pixels.end());

  std::FILE* file = std::fopen(argv[1], "wb");
  // Closing is checked too, since buffered bytes may fail to be written only then.
  if (!file || std::fwrite(out.data(), 1, out.size(), file) != out.size() ||
      std::fclose(file) != 0) {
    std::fputs("cannot write the image\n", stderr);
    return 1;
  }
  return 0;
}
