#include "pointlist.hpp"

#include <cstdio>
#include <memory>
#include <new>

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

Result<PointList> ReadPointList(std::FILE* stream, int dimension) {
  PointList list;
  list.dimension = dimension;
  // 1024 bytes: one read takes at most 1023 characters and the terminating zero, so a longer line
  // arrives in pieces and each piece is scanned on its own.
  char line[1024];
  double value[4];
  try {
    while (std::fgets(line, sizeof line, stream) != nullptr) {
      if (dimension == 3) {
        if (std::sscanf(line, "%lf %lf %lf %lf", &value[0], &value[1], &value[2], &value[3]) != 3)
          continue;
        list.x.push_back(value[0]);
        list.y.push_back(value[1]);
        list.z.push_back(value[2]);
      } else {
        if (std::sscanf(line, "%lf %lf %lf", &value[0], &value[1], &value[2]) != 2) continue;
        list.x.push_back(value[0]);
        list.y.push_back(value[1]);
      }
    }
  } catch (const std::bad_alloc&) {
    return Failure{"memory allocation error.\n"};
  }
  return list;
}

Result<PointList> ReadPointList(const char* fileArgument, int dimension) {
  if (fileArgument[0] == '-') return ReadPointList(stdin, dimension);
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileArgument, "r"));
  if (!file) return Failure{"file not found.\n"};
  return ReadPointList(file.get(), dimension);
}
