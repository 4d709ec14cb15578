// svg_labels: draws a label image with what the label tools print about it, as SVG on standard
// output.
//   svg_labels TIFF unitX unitY MOMENTS [HULL [RECTANGLE...]]
// MOMENTS is the output of `labelmoments TIFF unitX unitY`: each label's centroid is drawn with its
// minor axis (the orientation column, degrees from +x towards +y, y pointing down the picture) and
// major axis, as long as the two spreads, and the ellipse with those half axes. HULL is the output
// of labelhull, drawn as a polygon; each RECTANGLE the output of contouraxes_sl, contouraxes_ls or
// contouraxes run on that hull, named in the legend by its file name. Label 0 is the background.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "image/rif.hpp"
#include "svg.hpp"

using namespace shapemeasure;

namespace {

using pictures::Fail;
using pictures::Num;
using pictures::Point;

constexpr double kScale = 4;  // picture units per pixel

const std::string& LabelFill(std::uint64_t label) {
  static const std::vector<std::string> kFills = {"#aec7e8", "#ffbb78", "#98df8a", "#c5b0d5",
                                                  "#f7b6d2", "#dbdb8d", "#9edae5", "#c49c94"};
  static const std::string kBackground = "#eeeeee";
  return label == 0 ? kBackground : kFills[(label - 1) % kFills.size()];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return Fail("usage : svg_labels TIFF unitX unitY MOMENTS [HULL [RECTANGLE...]]");
  ImageRequest request;
  request.pixels = true;
  const auto image = ReadImageFile(argv[1], request);
  if (!image) return ReportFailure(image.failure());
  const double unitX = std::atof(argv[2]), unitY = std::atof(argv[3]);
  if (!(unitX > 0) || !(unitY > 0)) return ReportFailure(Failure(Fault::kBadUnitLength));

  const double width = image->width * kScale, height = image->height * kScale;
  const int legendLines = 1 + (argc > 5 ? 1 : 0);
  pictures::Svg svg(width, height + 8 + 20 * legendLines);

  // The labels, as runs of equal samples along each row, one path per label, in the image's own
  // sample width.
  std::map<std::uint64_t, std::string> runs;
  VisitLabelRows(image.value(), [&](const auto& rows) {
    for (std::int32_t row = 0; row < rows.height; ++row) {
      const auto samples = rows.Row(row);
      for (std::size_t start = 0; start < samples.size();) {
        std::size_t end = start + 1;
        while (end < samples.size() && samples[end] == samples[start]) ++end;
        const std::string length = std::to_string(end - start);
        std::string& path = runs[samples[start]];
        path.append("M").append(std::to_string(start)).append(" ").append(std::to_string(row));
        path.append("h").append(length).append("v1h-").append(length).append("z");
        start = end;
      }
    }
  });
  svg.Raw(std::string("<g transform=\"scale(") + Num(kScale) +
          ")\" shape-rendering=\"crispEdges\">\n");
  for (const auto& [label, path] : runs)
    svg.Raw(std::string("<path fill=\"") + LabelFill(label) + "\" d=\"" + path + "\"/>\n");
  svg.Raw("</g>\n");

  // Physical lengths to picture units.
  auto Picture = [&](double x, double y) { return Point{x / unitX * kScale, y / unitY * kScale}; };

  std::vector<std::vector<double>> moments;
  if (!pictures::ReadRows(argv[4], moments)) return Fail(std::string(argv[4]) + " : not readable.");
  for (const auto& m : moments) {
    if (m.size() != 7 || m[0] == 0) continue;
    const double cx = m[2], cy = m[3], angle = m[4] * std::numbers::pi / 180, minor = m[5],
                 major = m[6];
    // The minor axis points along the orientation; the major axis a quarter turn further on.
    const double mx = std::cos(angle), my = std::sin(angle), Mx = -my, My = mx;
    std::vector<Point> ellipse;
    for (int k = 0; k < 48; ++k) {
      const double t = 2 * std::numbers::pi * k / 48;
      ellipse.push_back(Picture(cx + minor * std::cos(t) * mx + major * std::sin(t) * Mx,
                                cy + minor * std::cos(t) * my + major * std::sin(t) * My));
    }
    svg.Polygon(ellipse,
                "fill=\"none\" stroke=\"#333\" stroke-width=\"1\" stroke-dasharray=\"3 3\"");
    svg.Line(Picture(cx - major * Mx, cy - major * My), Picture(cx + major * Mx, cy + major * My),
             "stroke=\"#333\" stroke-width=\"1.5\"");
    svg.Line(Picture(cx - minor * mx, cy - minor * my), Picture(cx + minor * mx, cy + minor * my),
             "stroke=\"#e377c2\" stroke-width=\"2.5\"");
    const Point c = Picture(cx, cy);
    svg.Circle(c, 2.5, "fill=\"#000\"");
    svg.Text({c.x + 5, c.y - 5}, std::to_string(static_cast<unsigned>(m[0])),
             "font-weight=\"bold\"");
  }

  if (argc > 5) {
    std::vector<std::vector<double>> hull;
    if (!pictures::ReadRows(argv[5], hull)) return Fail(std::string(argv[5]) + " : not readable.");
    std::vector<Point> outline;
    for (const auto& v : hull)
      if (v.size() == 2) outline.push_back({v[0] * kScale, v[1] * kScale});
    svg.Polygon(outline, "fill=\"none\" stroke=\"#000\" stroke-width=\"2\"");
    double x = 8;
    svg.Line({x, height + 36}, {x + 24, height + 36}, "stroke=\"#000\" stroke-width=\"2\"");
    svg.Text({x + 30, height + 40}, pictures::StemOf(argv[5]));
    x += 40 + 8.0 * static_cast<double>(pictures::StemOf(argv[5]).size());
    static const std::vector<std::string> kDashes = {"", "8 4", "2 3"};
    for (int i = 6; i < argc; ++i) {
      std::vector<std::vector<double>> rectangle;
      if (!pictures::ReadRows(argv[i], rectangle) || rectangle.size() != 5)
        return Fail(std::string(argv[i]) + " : not a rectangle.");
      const auto index = static_cast<std::size_t>(i - 6);
      const std::string style = std::string("fill=\"none\" stroke=\"") +
                                pictures::StrokeColour(index) + "\" stroke-width=\"2\"" +
                                (kDashes[index % 3].empty() ? ""
                                                            : std::string(" stroke-dasharray=\"") +
                                                                  kDashes[index % 3] + "\"");
      std::vector<Point> corners;
      for (std::size_t k = 1; k < 5; ++k)
        corners.push_back({rectangle[k].at(0) * kScale, rectangle[k].at(1) * kScale});
      svg.Polygon(corners, style);
      svg.Line({x, height + 36}, {x + 24, height + 36}, style);
      svg.Text({x + 30, height + 40}, pictures::StemOf(argv[i]));
      x += 40 + 8.0 * static_cast<double>(pictures::StemOf(argv[i]).size());
    }
  }
  // Legend of the moments.
  const double y = height + 16;
  svg.Line({8, y}, {32, y}, "stroke=\"#e377c2\" stroke-width=\"2.5\"");
  svg.Text({38, y + 4}, "minor axis");
  svg.Line({120, y}, {144, y}, "stroke=\"#333\" stroke-width=\"1.5\"");
  svg.Text({150, y + 4}, "major axis (lengths: the spreads)");
  svg.Line({390, y}, {414, y}, "stroke=\"#333\" stroke-width=\"1\" stroke-dasharray=\"3 3\"");
  svg.Text({420, y + 4}, "ellipse of those half axes");
  std::fputs(svg.Finish().c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
