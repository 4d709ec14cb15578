// svg_mesh: draws 3D points and the boxes that the 3D tools print around them, in one oblique
// view, as SVG on standard output.
//   svg_mesh POINTS BOX...
// POINTS holds the points one per line, as the 3D tools read them (for example the output of
// meshtext: only the lines of exactly three numbers are points). Each BOX is the output of
// meshaxes_lis, meshaxes_sil, meshaxes_lsi, meshaxes_sli or meshaxes, drawn as its twelve edges
// (corner lines 2-3, 3-4, 4-5, 5-2, 6-7, 7-8, 8-9, 9-6 and k to k + 4) and named in the legend by
// its file name.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "svg.hpp"

namespace {

using pictures::Fail;
using pictures::Num;
using pictures::Point;

using Vec = std::array<double, 3>;

// The view: turned by kAzimuth about z, then seen from kElevation above the x-y plane; z points up
// the picture.
constexpr double kAzimuth = -35 * std::numbers::pi / 180;
constexpr double kElevation = 25 * std::numbers::pi / 180;

Point Project(const Vec& p) {
  const double x = p[0] * std::cos(kAzimuth) - p[1] * std::sin(kAzimuth);
  const double y = p[0] * std::sin(kAzimuth) + p[1] * std::cos(kAzimuth);
  return {x, -(y * std::sin(kElevation) + p[2] * std::cos(kElevation))};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Fail("usage : svg_mesh POINTS BOX...");
  std::vector<std::vector<double>> rows;
  if (!pictures::ReadRows(argv[1], rows)) return Fail(std::string(argv[1]) + " : not readable.");
  std::vector<Vec> points;
  for (const auto& r : rows)
    if (r.size() == 3) points.push_back({r[0], r[1], r[2]});
  std::vector<std::vector<Vec>> boxes;
  std::vector<std::string> extents;  // line 1 of each box
  for (int i = 2; i < argc; ++i) {
    std::vector<std::vector<double>> box;
    if (!pictures::ReadRows(argv[i], box) || box.size() != 9)
      return Fail(std::string(argv[i]) + " : not a box.");
    std::vector<Vec> corners;
    for (std::size_t k = 1; k < 9; ++k) {
      if (box[k].size() != 3) return Fail(std::string(argv[i]) + " : not a box.");
      corners.push_back({box[k][0], box[k][1], box[k][2]});
    }
    boxes.push_back(corners);
    std::string line1;
    for (double e : box[0]) line1 += std::string("  ") + Num(e);
    extents.push_back(line1);
  }

  // Fit everything drawn into the picture.
  std::vector<Point> all;
  for (const auto& p : points) all.push_back(Project(p));
  for (const auto& box : boxes)
    for (const auto& c : box) all.push_back(Project(c));
  if (all.empty()) return Fail("nothing to draw.");
  double left = all[0].x, right = all[0].x, top = all[0].y, bottom = all[0].y;
  for (const auto& p : all) {
    left = std::min(left, p.x), right = std::max(right, p.x);
    top = std::min(top, p.y), bottom = std::max(bottom, p.y);
  }
  const double size = 560, margin = 30;
  const double span = std::max({right - left, bottom - top, 1e-9});
  const double scale = (size - 2 * margin) / span;
  const double width = (right - left) * scale + 2 * margin;
  const double height = (bottom - top) * scale + 2 * margin;
  const double legend = 22.0 * static_cast<double>(boxes.size()) + 10;
  auto Screen = [&](const Vec& p) {
    const Point q = Project(p);
    return Point{(q.x - left) * scale + margin, (q.y - top) * scale + margin};
  };

  pictures::Svg svg(std::max(width, 330.0), height + legend);
  svg.Text({10, 16}, "extents: short, intermediate, long", "fill=\"#555\"");
  for (const auto& p : points) svg.Circle(Screen(p), 1.6, "fill=\"#777\"");

  // The coordinate axes, from the lower left corner, for orientation.
  const Point origin{margin * 0.6, height - margin * 0.4};
  const char* names[] = {"x", "y", "z"};
  for (std::size_t a = 0; a < 3; ++a) {
    Vec unit{0, 0, 0};
    unit[a] = 1;
    const Point q = Project(unit);
    const Point tip{origin.x + q.x * 22, origin.y + q.y * 22};
    svg.Arrow(origin, tip, "#555", 1.2);
    svg.Text({tip.x + 2, tip.y - 2}, names[a], "fill=\"#555\"");
  }

  static const std::array<std::array<std::size_t, 2>, 12> kEdges = {{{0, 1},
                                                                     {1, 2},
                                                                     {2, 3},
                                                                     {3, 0},
                                                                     {4, 5},
                                                                     {5, 6},
                                                                     {6, 7},
                                                                     {7, 4},
                                                                     {0, 4},
                                                                     {1, 5},
                                                                     {2, 6},
                                                                     {3, 7}}};
  for (std::size_t b = 0; b < boxes.size(); ++b) {
    const std::string style = std::string("stroke=\"") + pictures::StrokeColour(b) +
                              "\" stroke-width=\"1.5\" stroke-opacity=\"0.85\"";
    std::string path;
    for (const auto& edge : kEdges) {
      const Point p = Screen(boxes[b][edge[0]]), q = Screen(boxes[b][edge[1]]);
      path += std::string("M") + Num(p.x) + " " + Num(p.y) + "L" + Num(q.x) + " " + Num(q.y);
    }
    svg.Raw(std::string("<path fill=\"none\" ") + style + " d=\"" + path + "\"/>\n");
    const double y = height + 22.0 * static_cast<double>(b) + 12;
    svg.Line({10, y}, {36, y}, style);
    svg.Text({42, y + 4}, pictures::StemOf(argv[b + 2]) + extents[b]);
  }
  std::fputs(svg.Finish().c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
