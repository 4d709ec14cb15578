// svg_conventions: draws the frames and orders that the tools' outputs use, as SVG on standard
// output: the frame of a label image, the orientation and spreads of labelmoments, the corner order
// of the rectangles and of the boxes.
//   svg_conventions
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "svg.hpp"

namespace {

using pictures::Num;
using pictures::Point;

const std::string kSmall = "font-size=\"12\" fill=\"#333\"";

// One of the four drawings: its title above, the drawing at origin, its caption below; the title
// and caption are placed relative to origin.
struct Panel {
  void (*draw)(pictures::Svg&, Point origin);
  Point origin;
  Point title;
  const char* heading;
  Point caption;
  std::vector<std::string> lines;
};

// Marks each corner with a dot and its output line number (2 upwards), set outward from centre.
void NumberCorners(pictures::Svg& svg, const std::vector<Point>& corners, Point centre,
                   const std::string& colour) {
  for (std::size_t k = 0; k < corners.size(); ++k) {
    const Point p = corners[k];
    const double dx = p.x - centre.x, dy = p.y - centre.y, d = std::hypot(dx, dy);
    svg.Circle(p, 3, "fill=\"" + colour + "\"");
    svg.Text({p.x + dx / d * 16 - 4, p.y + dy / d * 16 + 5}, std::to_string(k + 2),
             "font-weight=\"bold\"");
  }
}

// A label image: row 0 at the top, x to the right with the column, y down with the row.
void ImageFrame(pictures::Svg& svg, Point o) {
  const double cell = 30;
  svg.Raw(std::string("<rect x=\"") + Num(o.x + 2 * cell) + "\" y=\"" + Num(o.y + cell) +
          "\" width=\"" + Num(cell) + "\" height=\"" + Num(cell) + "\" fill=\"#ffbb78\"/>\n");
  for (int c = 0; c <= 8; ++c)
    svg.Line({o.x + c * cell, o.y}, {o.x + c * cell, o.y + 5 * cell}, "stroke=\"#bbb\"");
  for (int r = 0; r <= 5; ++r)
    svg.Line({o.x, o.y + r * cell}, {o.x + 8 * cell, o.y + r * cell}, "stroke=\"#bbb\"");
  svg.Arrow(o, {o.x + 8 * cell + 25, o.y}, "#000");
  svg.Arrow(o, {o.x, o.y + 5 * cell + 25}, "#000");
  svg.Text({o.x + 8 * cell + 14, o.y - 6}, "x");
  svg.Text({o.x - 14, o.y + 5 * cell + 22}, "y");
  svg.Text({o.x - 12, o.y - 6}, "0", kSmall);
  for (int c = 1; c <= 8; ++c) svg.Text({o.x + c * cell - 3, o.y - 6}, std::to_string(c), kSmall);
  for (int r = 0; r < 5; ++r)
    svg.Text({o.x - 48, o.y + r * cell + 19}, std::string("row ") + std::to_string(r), kSmall);
  svg.Text({o.x + 2 * cell + 4, o.y + cell + 19}, "2,1", kSmall);
}

// labelmoments: column 5 is the direction of the minor axis, from +x towards +y (clockwise on the
// screen); columns 6 and 7 the spreads, the half axes of a filled ellipse.
void Orientation(pictures::Svg& svg, Point c) {
  const double majorAngle = 30 * std::numbers::pi / 180, minorAngle = 120 * std::numbers::pi / 180;
  const double major = 110, minor = 55;
  const Point M{std::cos(majorAngle), std::sin(majorAngle)};
  const Point m{std::cos(minorAngle), std::sin(minorAngle)};
  std::vector<Point> ellipse;
  for (int k = 0; k < 64; ++k) {
    const double t = 2 * std::numbers::pi * k / 64;
    ellipse.push_back({c.x + major * std::cos(t) * M.x + minor * std::sin(t) * m.x,
                       c.y + major * std::cos(t) * M.y + minor * std::sin(t) * m.y});
  }
  svg.Polygon(ellipse, "fill=\"#aec7e8\" stroke=\"#1f77b4\"");
  svg.Arrow(c, {c.x + 140, c.y}, "#000");
  svg.Text({c.x + 128, c.y - 8}, "+x");
  svg.Arrow(c, {c.x, c.y + 95}, "#000");
  svg.Text({c.x + 6, c.y + 92}, "+y");
  svg.Line(c, {c.x + major * M.x, c.y + major * M.y}, "stroke=\"#333\" stroke-width=\"2\"");
  svg.Line(c, {c.x + minor * m.x, c.y + minor * m.y}, "stroke=\"#e377c2\" stroke-width=\"3\"");
  svg.Circle(c, 3, "fill=\"#000\"");
  // The angle, swept from +x towards +y.
  const double r = 32;
  svg.Raw(std::string("<path d=\"M") + Num(c.x + r) + " " + Num(c.y) + "A" + Num(r) + " " + Num(r) +
          " 0 0 1 " + Num(c.x + r * m.x) + " " + Num(c.y + r * m.y) +
          "\" fill=\"none\" stroke=\"#d62728\" stroke-width=\"1.5\"/>\n");
  svg.Text({c.x + 8, c.y + 108}, "orientation 120\u00b0 (column 5)", "fill=\"#d62728\"");
  svg.Text({c.x + 40, c.y + 80}, "major spread (column 7)", "font-size=\"12\" fill=\"#333\"");
  svg.Text({c.x - 150, c.y + 80}, "minor spread (column 6)", "font-size=\"12\" fill=\"#c0399a\"");
}

// The rectangles of contouraxes_sl, contouraxes_ls and contouraxes: lines 2 to 5 go round from
// (short min, long min) in the turning sense from x to y.
void Rectangle(pictures::Svg& svg, Point o) {
  auto Screen = [&](double x, double y) { return Point{o.x + x, o.y - y}; };  // y up
  svg.Arrow(Screen(0, 0), Screen(260, 0), "#000");
  svg.Arrow(Screen(0, 0), Screen(0, 200), "#000");
  svg.Text({Screen(260, 0).x - 4, Screen(260, 0).y + 18}, "x");
  svg.Text({Screen(0, 200).x - 16, Screen(0, 200).y + 8}, "y");
  const double a = 25 * std::numbers::pi / 180;
  const Point u{std::cos(a), std::sin(a)}, v{-std::sin(a), std::cos(a)};
  const double u0 = 90, u1 = 150, v0 = -30, v1 = 110;  // short side 60, long side 140
  const std::array<std::array<double, 2>, 4> corners = {{{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}}};
  std::vector<Point> screen;
  for (const auto& k : corners)
    screen.push_back(Screen(k[0] * u.x + k[1] * v.x, k[0] * u.y + k[1] * v.y));
  svg.Polygon(screen,
              "fill=\"#98df8a\" fill-opacity=\"0.5\" stroke=\"#2ca02c\" stroke-width=\"2\"");
  const Point centre =
      Screen((u0 + u1) / 2 * u.x + (v0 + v1) / 2 * v.x, (u0 + u1) / 2 * u.y + (v0 + v1) / 2 * v.y);
  NumberCorners(svg, screen, centre, "#2ca02c");
  svg.Arrow(screen[0], {screen[0].x + 45 * u.x, screen[0].y - 45 * u.y}, "#d62728", 2);
  svg.Arrow(screen[0], {screen[0].x + 45 * v.x, screen[0].y - 45 * v.y}, "#1f77b4", 2);
  svg.Text({screen[0].x + 40 * u.x + 4, screen[0].y - 40 * u.y + 16}, "short", "fill=\"#d62728\"");
  svg.Text({screen[0].x + 45 * v.x - 40, screen[0].y - 45 * v.y}, "long", "fill=\"#1f77b4\"");
}

// The boxes of the 3D tools: lines 2 to 5 round the face at the low end of the first axis d1,
// lines 6 to 9 the same corners moved along d1; d3 = d2 x d1.
void Box(pictures::Svg& svg, Point o) {
  const double azimuth = 30 * std::numbers::pi / 180, elevation = 25 * std::numbers::pi / 180;
  auto Screen = [&](double x, double y, double z) {
    const double sx = x * std::cos(azimuth) - y * std::sin(azimuth);
    const double sy = x * std::sin(azimuth) + y * std::cos(azimuth);
    return Point{o.x + sx, o.y - (sy * std::sin(elevation) + z * std::cos(elevation))};
  };
  // d1 = +x, d2 = +y, d3 = d2 x d1 = -z; extents 170, 110, 70 from a corner at the origin.
  const double e1 = 170, e2 = 110, e3 = 70;
  std::vector<Point> corner;  // lines 2 to 9
  for (int t1 = 0; t1 < 2; ++t1)
    for (const auto& [t2, t3] : std::array<std::array<int, 2>, 4>{{{0, 0}, {0, 1}, {1, 1}, {1, 0}}})
      corner.push_back(Screen(t1 * e1, t2 * e2, -t3 * e3));
  svg.Polygon({corner[0], corner[1], corner[2], corner[3]},
              "fill=\"#ffbb78\" fill-opacity=\"0.6\" stroke=\"none\"");
  svg.Polygon({corner[4], corner[5], corner[6], corner[7]},
              "fill=\"#c5b0d5\" fill-opacity=\"0.6\" stroke=\"none\"");
  for (std::size_t k = 0; k < 4; ++k) {
    svg.Line(corner[k], corner[(k + 1) % 4], "stroke=\"#555\" stroke-width=\"1.5\"");
    svg.Line(corner[k + 4], corner[(k + 1) % 4 + 4], "stroke=\"#555\" stroke-width=\"1.5\"");
    svg.Line(corner[k], corner[k + 4], "stroke=\"#555\" stroke-width=\"1.5\"");
  }
  svg.Arrow(corner[0], Screen(60, 0, 0), "#d62728", 2.5);
  svg.Arrow(corner[0], Screen(0, 45, 0), "#2ca02c", 2.5);
  svg.Arrow(corner[0], Screen(0, 0, -35), "#1f77b4", 2.5);
  svg.Text({Screen(60, 0, 0).x - 4, Screen(60, 0, 0).y + 18}, "d1", "fill=\"#d62728\"");
  svg.Text({Screen(0, 45, 0).x - 20, Screen(0, 45, 0).y - 4}, "d2", "fill=\"#2ca02c\"");
  svg.Text({Screen(0, 0, -35).x + 6, Screen(0, 0, -35).y + 16}, "d3 = d2 \u00d7 d1",
           "fill=\"#1f77b4\"");
  const Point centre = Screen(e1 / 2, e2 / 2, -e3 / 2);
  NumberCorners(svg, corner, centre, "#000");
}

}  // namespace

int main() {
  const std::vector<Panel> panels = {
      {ImageFrame,
       {70, 50},
       {0, -22},
       "Label image (labelmoments, labelhull)",
       {-48, 195},
       {"Row 0 is the top row of the picture; y grows downward.",
        "The pixel of row 1, column 2 covers x 2 to 3, y 1 to 2;",
        "labelhull prints its corners (2,1) (2,2) (3,2) (3,1)."}},
      {Orientation,
       {580, 150},
       {-150, -112},
       "labelmoments: orientation and spreads",
       {-150, 125},
       {"Column 5: direction of the minor axis in degrees, 0 to 180,",
        "turning from +x towards +y: clockwise on the screen.",
        "Spreads: twice the standard deviation along each axis,",
        "the half axes of a filled ellipse; smaller first."}},
      {Rectangle,
       {60, 580},
       {-20, -222},
       "Rectangles (contouraxes_sl, _ls, contouraxes)",
       {-20, 34},
       {"Line 1: the short side, then the long side.",
        "Lines 2 to 5: the corners, from least short and least long",
        "coordinate, turning from x towards y: counter-clockwise with",
        "y up, clockwise on the screen in a label image's frame."}},
      {Box,
       {500, 540},
       {-60, -190},
       "Boxes (meshaxes_lis, _sil, _lsi, _sli, meshaxes)",
       {-60, 100},
       {"Line 1: the short, intermediate and long extent.",
        "Lines 2 to 5: once round the face at the low end of d1;",
        "lines 6 to 9: the same corners moved along d1 (line k + 4",
        "is line k at the far end). d1 is the first axis fixed."}},
  };
  pictures::Svg svg(800, 700);
  for (const Panel& panel : panels) {
    const Point o = panel.origin;
    svg.Text({o.x + panel.title.x, o.y + panel.title.y}, panel.heading, "font-weight=\"bold\"");
    panel.draw(svg, o);
    for (std::size_t i = 0; i < panel.lines.size(); ++i)
      svg.Text({o.x + panel.caption.x, o.y + panel.caption.y + 15.0 * static_cast<double>(i)},
               panel.lines[i], kSmall);
  }
  std::fputs(svg.Finish().c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
