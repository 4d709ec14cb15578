// The point tools and meshtext built on the literal algorithms: literal_<tool> takes the same
// arguments and prints the same bytes as <tool>, at the literal cost. LITERAL_TOOL names the tool.
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "reference/literal_mesh_listing.hpp"
#include "reference/literal_points.hpp"

#ifndef LITERAL_TOOL
#error "LITERAL_TOOL must name the tool, such as \"meshaxes_lis\""
#endif

using namespace shapemeasure;

namespace {

constexpr std::string_view kTool = LITERAL_TOOL;
constexpr bool kMeshtext = kTool == "meshtext";
constexpr bool kContour = kTool.starts_with("contouraxes");
constexpr bool kDiameter = kTool == "meshaxes" || kTool == "contouraxes";
// The axis order is the part of the name after the underscore: "meshaxes_lis" gives "lis",
// "contouraxes_sl" gives "sl". Names without an underscore need the empty case, since find would
// return npos, npos + 1 wraps to 0 and substr would yield the whole name.
constexpr std::string_view kOrder = kDiameter || kMeshtext ? "" : kTool.substr(kTool.find('_') + 1);

int ListMeshTool(int argc, char** argv) {
  if (argc != 2) return ReportFailure(Error("usage : meshtext MESH"));
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  // Owns only a file opened here. It stays null when reading standard input, and unique_ptr skips
  // its deleter on null, so stdin is not closed.
  std::unique_ptr<std::FILE, Closer> file;
  std::FILE* input = stdin;
  // Any argument starting with '-' selects standard input, so a file with such a name needs a
  // prefix such as "./".
  if (argv[1][0] != '-') {
    file.reset(std::fopen(argv[1], "rb"));
    if (!file) return ReportFailure(Error("file not found."));
    input = file.get();
  }
  // A failure can come after part of the listing is written; that part is flushed before the
  // failure is reported.
  if (auto status = literal::ListMesh(input, stdout); !status) {
    std::fflush(stdout);
    return ReportFailure(status.failure());
  }
  if (auto status = FinishStandardOutput(); !status) return ReportFailure(status.failure());
  return 0;
}

int PointTool(int argc, char** argv) {
  const std::string name(kTool);
  const bool takesStep = !kDiameter;
  // Counts include the program name, so 3 allows a file and a step.
  const int maxArgs = takesStep ? 3 : 2;
  if (argc < 2 || argc > maxArgs) {
    const std::string usage = "usage : " + name + (takesStep ? " file {step}" : " file");
    return ReportFailure(Error(usage));
  }
  // One degree unless a step is given; the diameter tools never get past the count check with one.
  double step = kRadiansPerDegree;
  if (argc == 3) {
    auto parsed = ParseAngleStep(argv[2], kContour ? kPi : kTwoPi);
    if (!parsed) return ReportFailure(parsed.failure());
    step = parsed.value();
  }
  auto points = literal::ReadPointList(argv[1], kContour ? 2 : 3);
  if (!points) return ReportFailure(points.failure());
  const PointList& p = points.value();
  // Stops here so that the searches and printers below always have at least one point.
  if (p.empty()) return ReportFailure(Error("no point found."));

  if constexpr (kTool == "meshaxes") {
    // An empty result means no diameter box, and the output then comes from the points directly.
    if (const auto box = literal::FindDiameterBox(p))
      PrintBox(*box, {2, 1, 0});
    else
      PrintPointBox(p);
  } else if constexpr (kTool == "contouraxes") {
    if (const auto rectangle = literal::FindDiameterRectangle(p))
      PrintRectangle(*rectangle);
    else
      PrintPointRectangle(p);
  } else if constexpr (kContour) {
    // Any suffix other than "sl" selects the other order.
    PrintRectangle(literal::SearchRectangle(p, step, kOrder == "sl"));
  } else {
    // Only the meshaxes angle tools reach here; the others still compile this line.
    constexpr BoxAxisOrder order = ParseBoxAxisOrder(kOrder.size() == 3 ? kOrder : "lis");
    PrintBox(literal::SearchBox(p, step, order), order.byRole);
  }
  if (auto status = FinishStandardOutput(); !status) return ReportFailure(status.failure());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if constexpr (kMeshtext)
    return ListMeshTool(argc, argv);
  else
    return PointTool(argc, argv);
}
