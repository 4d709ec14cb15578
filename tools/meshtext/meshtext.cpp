// meshtext: lists a MESH file as text, a count line, one line per vertex and one per face.
#include <cstdio>

#include "core/c_file.hpp"
#include "core/error.hpp"
#include "core/program.hpp"
#include "meshes/mesh_listing.hpp"

using namespace shapemeasure;

int main(int argc, char** argv) {
  constexpr Program kProgram{"meshtext", "MESH",
                             "list a MESH file (binary PLY triangle mesh) as text"};
  if (auto done = StartProgram(kProgram, argc, argv, 1)) return *done;
  UniqueFile file;
  std::FILE* input = stdin;  // read as raw bytes: no line-end translation on this platform
  if (argv[1][0] != '-') {
    file.reset(std::fopen(argv[1], "rb"));
    if (!file) return ReportFailure(Failure(Fault::kFileNotFound));
    input = file.get();
  }
  if (auto status = ListMesh(input, stdout); !status) {
    // The lines already written are part of the answer: they go out before the message.
    std::fflush(stdout);
    return ReportFailure(status.failure());
  }
  if (auto status = FinishStandardOutput(); !status) return ReportFailure(status.failure());
  return 0;
}
