// meshpoints: prints the vertex positions of a PLY, STL or OBJ mesh file as point lines.
#include <cstdio>

#include "core/c_file.hpp"
#include "core/error.hpp"
#include "core/program.hpp"
#include "meshes/mesh_points.hpp"

using namespace shapemeasure;

int main(int argc, char** argv) {
  constexpr Program kProgram{
      "meshpoints", "file",
      "print the vertex positions of a PLY, STL or OBJ mesh file as point lines"};
  if (auto done = StartProgram(kProgram, argc, argv, 1)) return *done;
  // An argument starting with a hyphen stands for standard input, read as raw bytes as a file is
  // (no line-end translation on this platform).
  const bool standardInput = argv[1][0] == '-';
  const UniqueFile file(standardInput ? nullptr : std::fopen(argv[1], "rb"));
  if (!standardInput && !file) return ReportFailure(Failure(Fault::kFileNotFound));
  Status status = PrintMeshPoints(standardInput ? stdin : file.get(), stdout);
  if (status)
    status = FinishStandardOutput();
  else
    std::fflush(stdout);  // the lines already printed are part of the answer, before the message
  return status ? 0 : ReportFailure(status.failure());
}
