// Small helpers shared by the picture programs: an SVG document built as text, the tools' text
// outputs read back as rows of numbers, a palette, and the one way they report a failure.
#pragma once

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace pictures {

// A number with at most two decimals and no trailing zeros, to keep the files small.
inline std::string Num(double value) {
  if (!std::isfinite(value)) return "0";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  std::string text = buffer;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  if (text == "-0") text = "0";
  return text;
}

// Text with the five characters that XML reserves escaped.
inline std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

struct Point {
  double x = 0;
  double y = 0;
};

class Svg {
 public:
  Svg(double width, double height) {
    text_ = std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"") + Num(width) +
            "\" height=\"" + Num(height) + "\" viewBox=\"0 0 " + Num(width) + " " + Num(height) +
            "\" font-family=\"sans-serif\" font-size=\"13\">\n";
  }
  // Raw markup, for groups and anything the helpers below do not cover.
  void Raw(const std::string& markup) { text_ += markup; }

  void Line(Point a, Point b, const std::string& style) {
    text_ += std::string("<line x1=\"") + Num(a.x) + "\" y1=\"" + Num(a.y) + "\" x2=\"" + Num(b.x) +
             "\" y2=\"" + Num(b.y) + "\" " + style + "/>\n";
  }
  void Polygon(const std::vector<Point>& points, const std::string& style) {
    text_ += "<polygon points=\"";
    for (std::size_t i = 0; i < points.size(); ++i)
      text_ += std::string(i ? " " : "") + Num(points[i].x) + "," + Num(points[i].y);
    text_ += std::string("\" ") + style + "/>\n";
  }
  void Circle(Point c, double r, const std::string& style) {
    text_ += std::string("<circle cx=\"") + Num(c.x) + "\" cy=\"" + Num(c.y) + "\" r=\"" + Num(r) +
             "\" " + style + "/>\n";
  }
  void Text(Point at, const std::string& text, const std::string& style = "") {
    text_ += std::string("<text x=\"") + Num(at.x) + "\" y=\"" + Num(at.y) + "\"" +
             (style.empty() ? "" : std::string(" ") + style) + ">" + Escape(text) + "</text>\n";
  }
  // An arrow from a to b, its head a small filled triangle at b.
  void Arrow(Point a, Point b, const std::string& colour, double width = 1.5) {
    Line(a, b, std::string("stroke=\"") + colour + "\" stroke-width=\"" + Num(width) + "\"");
    const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
    if (length == 0) return;
    const double ux = dx / length, uy = dy / length, head = 8, half = 3.5;
    Polygon({b,
             {b.x - ux * head - uy * half, b.y - uy * head + ux * half},
             {b.x - ux * head + uy * half, b.y - uy * head - ux * half}},
            std::string("fill=\"") + colour + "\"");
  }

  std::string Finish() const { return text_ + "</svg>\n"; }

 private:
  std::string text_;
};

// Every line of a text file as its leading numbers (a line without numbers gives an empty row).
// Returns false when the file cannot be read.
inline bool ReadRows(const std::string& path, std::vector<std::vector<double>>& rows) {
  std::ifstream in(path);
  if (!in) return false;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::vector<double> row;
    for (double value; fields >> value;) row.push_back(value);
    rows.push_back(std::move(row));
  }
  return true;
}

// The file's name without directory and extension, for legends.
inline std::string StemOf(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  if (const auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

// Strokes for the tools' boxes and rectangles, one per file given.
inline const std::string& StrokeColour(std::size_t i) {
  static const std::vector<std::string> kColours = {"#d62728", "#1f77b4", "#2ca02c",
                                                    "#9467bd", "#ff7f0e", "#8c564b"};
  return kColours[i % kColours.size()];
}

// Prints the message and a line end on standard error; returns main's exit status for a failure.
inline int Fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

}  // namespace pictures
