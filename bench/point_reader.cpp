// In-process timing of the point-file reader, without the start and end of a process: the tools'
// ReadPointList against the literal one, on each file named on the command line.
//   bench_point_reader [benchmark flags] DIMENSION:FILE...
// Each file gives the benchmarks "ReadPointList/<file name>" and "literal::ReadPointList/<file
// name>"; both read the whole file through the file argument, as a tool does, and must accept the
// same number of points.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "points/pointlist.hpp"
#include "reference/literal_points.hpp"

using namespace shapemeasure;

namespace {

template <class Reader>
void TimeReader(benchmark::State& state, Reader read, std::string path, int dimension) {
  std::size_t points = 0;
  for (auto _ : state) {
    auto list = read(path.c_str(), dimension);
    if (!list) {
      state.SkipWithError(list.failure().message().c_str());
      return;
    }
    points = list->size();
    benchmark::DoNotOptimize(list->x.data());
  }
  state.counters["points"] = static_cast<double>(points);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc < 2) {
    std::fputs("usage : bench_point_reader [benchmark flags] DIMENSION:FILE...\n", stderr);
    return 1;
  }
  for (int k = 1; k < argc; ++k) {
    const std::string_view argument = argv[k];
    if (argument.size() < 3 || (argument[0] != '2' && argument[0] != '3') || argument[1] != ':') {
      std::fprintf(stderr, "bench_point_reader : bad file argument %s (want 2:FILE or 3:FILE).\n",
                   argv[k]);
      return 1;
    }
    const int dimension = argument[0] - '0';
    const std::string path(argument.substr(2));
    const std::string name = std::filesystem::path(path).filename().string();
    benchmark::RegisterBenchmark(("ReadPointList/" + name).c_str(), [=](benchmark::State& state) {
      TimeReader(
          state, [](const char* p, int d) { return ReadPointList(p, d); }, path, dimension);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("literal::ReadPointList/" + name).c_str(), [=](benchmark::State&
                                                                                     state) {
      TimeReader(
          state, [](const char* p, int d) { return literal::ReadPointList(p, d); }, path,
          dimension);
    })->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
