// Times every tool against its literal program on the benchmark inputs and prints the result as a
// Markdown table on standard output (progress goes to standard error).
//   bench_driver --build DIR --inputs DIR [--quick | --scale] [--runs N] [--timeout SECONDS]
//                [--only TEXT]
//
// DIR holds bin/ (the tools), literal/ (literal_<tool>, the same arguments and output at the
// literal cost) and benchmarks/ (bench_tiff_decode, bench_point_reader). Each program runs as a
// whole process, as a user runs it: its input is the file named on the command line, standard
// input is /dev/null, standard output goes to /dev/null.
//
// Per row, the tool and the literal program run alternately. The first run of each writes its
// standard output and standard error to files; the two are compared byte for byte with the exit
// statuses, and any difference is flagged in the table (and makes the exit status 1).
// That first run also warms the page cache, and is not timed unless the program is so slow that
// one run is all it gets. The number of timed runs then follows from the first run's time: --runs
// (default 5) below 1 s, 3 below 5 s, otherwise that first run alone. The table shows the median
// wall time and, in parentheses, the number of runs it is the median of. Peak memory is the largest
// maximum resident set size (wait4) over all runs of the program.
//
// A literal program that visits every pair of points is not run when the pairs are so many that
// it would take minutes; any run is stopped after --timeout seconds of processor time (default
// 120). Rows without a literal program hold the baselines: libtiff decoding the image's strips,
// and cat reading a point file. The last rows time the point reader in process (Google Benchmark,
// bench_point_reader). --quick expects the inputs of the quick plan (inputs.hpp) and makes one
// timed run of each program; --only keeps the rows whose program or input contains the text.
//
// --scale expects the inputs of the scaling plan (inputs.hpp) and prints instead how the 3D
// angle-search tools grow with the point count: the median processor time in user mode (the
// machine may be shared, and user time counts only the program's own work), for each shape and
// count, with the same file read alone (meshaxes_lis with a step of 360 degrees: a single
// direction) and scanned by `wc -l`, the growth per tenfold count and the peak memory.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "inputs.hpp"

using namespace shapemeasure;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The literal farthest-pair search visits about 1.3e9 pairs a second here, so this is about two
// minutes of it.
constexpr double kPairBudget = 1.5e11;
constexpr double kFastRun = 1.0;  // seconds; below, --runs timed runs
constexpr double kSlowRun = 5.0;  // seconds; from here, the first run is the only one
constexpr int kMediumRuns = 3;
// A first run whose output is larger than this is not timed even when slow: writing it to a file
// costs more than writing it to /dev/null.
constexpr std::uintmax_t kSmallOutput = 1 << 20;

struct Options {
  fs::path build;
  fs::path inputs;
  bool quick = false;
  bool scale = false;
  int runs = 5;
  int timeoutSeconds = 120;
  std::string only;
};

struct Command {
  fs::path program;
  std::vector<std::string> arguments;
};

struct RunResult {
  double seconds = 0;
  double cpuSeconds = 0;  // user and system
  double userSeconds = 0;
  long maxRssKib = 0;
  int exitStatus = 0;  // -1 when ended by a signal
  bool timedOut = false;
};

// One process from spawn to wait4: stdin from /dev/null, stdout and stderr to the files given (or
// to /dev/null), at most `timeoutSeconds` of processor time. posix_spawn starts the program without
// copying the driver's page tables, as fork would: on a virtual machine that copy and its undoing
// at exec cost about a millisecond, which is the driver's cost, not the program's. Until exec the
// child shares the driver's memory, whose resident pages count towards the child's peak, so the
// driver itself must stay small.
Result<RunResult> RunOnce(const Command& command, const fs::path& out, const fs::path& err,
                          int timeoutSeconds) {
  std::vector<std::string> words{command.program.string()};
  words.insert(words.end(), command.arguments.begin(), command.arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::string outPath = out.empty() ? "/dev/null" : out.string();
  const std::string errPath = err.empty() ? "/dev/null" : err.string();

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  const auto start = Clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0)
    return Error("bench_driver : cannot start " + command.program.string() + ": " +
                 std::strerror(spawned) + ".");
  // The limit counts the processor time the child has used since it started, so setting it a
  // moment after the start loses nothing. SIGXCPU at the soft limit, SIGKILL at the hard one.
  const auto limit = static_cast<rlim_t>(timeoutSeconds);
  const rlimit cpu{limit, limit + 5};
  prlimit(pid, RLIMIT_CPU, &cpu, nullptr);
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) return Error("bench_driver : wait4 failed.");
  }
  RunResult result;
  result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  result.maxRssKib = usage.ru_maxrss;
  const auto toSeconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  result.userSeconds = toSeconds(usage.ru_utime);
  result.cpuSeconds = result.userSeconds + toSeconds(usage.ru_stime);
  if (WIFEXITED(status)) {
    result.exitStatus = WEXITSTATUS(status);
    if (result.exitStatus == 127)
      return Error("bench_driver : cannot start " + command.program.string() + ".");
  } else {
    result.exitStatus = -1;
    result.timedOut =
        WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL);
  }
  return result;
}

// Everything known about one program of one row.
struct Measurement {
  std::vector<double> samples;
  long maxRssKib = 0;
  int exitStatus = 0;
  bool timedOut = false;
  int plannedRuns = 0;  // timed runs still to make after the first

  void Add(const RunResult& run) {
    maxRssKib = std::max(maxRssKib, run.maxRssKib);
    timedOut = timedOut || run.timedOut;
  }
  double Median() const {
    std::vector<double> sorted = samples;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  }
};

std::string FormatSeconds(double seconds) {
  char text[32];
  if (seconds < 1)
    std::snprintf(text, sizeof text, "%.3g ms", seconds * 1000);
  else if (seconds < 100)
    std::snprintf(text, sizeof text, "%.3g s", seconds);
  else
    std::snprintf(text, sizeof text, "%.0f s", seconds);
  return text;
}

std::string FormatMemory(long kib) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(kib) / 1024);
  return text;
}

std::string FormatRatio(double ratio) {
  char text[32];
  std::snprintf(text, sizeof text, ratio < 100 ? "%.2f×" : "%.0f×", ratio);
  return text;
}

// 200000 -> "200k", 1000000 -> "1M", 2500 -> "2.5k".
std::string FormatCount(std::uint64_t n) {
  char text[32];
  if (n >= 1'000'000)
    std::snprintf(text, sizeof text, "%gM", static_cast<double>(n) / 1e6);
  else if (n >= 1000)
    std::snprintf(text, sizeof text, "%gk", static_cast<double>(n) / 1e3);
  else
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(n));
  return text;
}

std::string TimeCell(const Measurement& m, int timeoutSeconds) {
  if (m.timedOut) return "timeout (> " + std::to_string(timeoutSeconds) + " s)";
  if (m.samples.empty()) return "—";
  return FormatSeconds(m.Median()) + " (" + std::to_string(m.samples.size()) + ")";
}

Result<bool> SameBytes(const fs::path& a, const fs::path& b) {
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  if (!fa || !fb) return Error("bench_driver : cannot read " + a.string() + ".");
  std::vector<char> ba(1 << 16), bb(1 << 16);
  while (true) {
    fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
    fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
    if (fa.gcount() != fb.gcount()) return false;
    if (!std::equal(ba.begin(), ba.begin() + fa.gcount(), bb.begin())) return false;
    if (fa.gcount() == 0 || !fa || !fb) return fa.eof() == fb.eof();
  }
}

// One line of the table: a program on an input, with its literal program where there is one.
struct Row {
  std::string program;  // as shown
  std::string input;    // as shown
  Command tool;
  std::optional<Command> literal;
  std::string noLiteral = "—";  // the literal cell when there is no literal run
};

// One run of the benchmark: measures the rows, prints them and keeps the totals the closing
// paragraph reports.
class BenchRun {
 public:
  // Captures of an earlier run are dropped, so what bench-outputs holds afterwards is this run's
  // differences.
  explicit BenchRun(Options options) : options_(std::move(options)) {
    std::error_code error;
    fs::remove_all(options_.build / "bench-outputs", error);
  }

  bool differences() const { return differences_; }
  // Processor time over wall time of every process run so far: near 1 on a quiet machine, lower
  // when other work kept the programs waiting for a core, which stretches every wall time.
  double CpuShare() const { return wallSeconds_ > 0 ? cpuSeconds_ / wallSeconds_ : 1; }

  Status Measure(const Row& row) {
    if (!options_.only.empty() && row.program.find(options_.only) == std::string::npos &&
        row.input.find(options_.only) == std::string::npos)
      return {};
    std::fprintf(stderr, "bench: %s on %s\n", row.program.c_str(), row.input.c_str());
    const fs::path captures = options_.build / "bench-outputs";
    std::error_code error;
    fs::create_directories(captures, error);
    const std::string stem = row.program + "." + row.input.substr(0, row.input.find(' '));
    const fs::path toolOut = captures / (stem + ".tool.out"),
                   toolErr = captures / (stem + ".tool.err");
    const fs::path litOut = captures / (stem + ".literal.out"),
                   litErr = captures / (stem + ".literal.err");

    Measurement tool, literal;
    if (Status s = First(row.tool, toolOut, toolErr, tool); !s) return s;
    if (row.literal) {
      if (Status s = First(*row.literal, litOut, litErr, literal); !s) return s;
    }
    for (int r = 0; r < std::max(tool.plannedRuns, literal.plannedRuns); ++r) {
      if (r < tool.plannedRuns) {
        if (Status s = Again(row.tool, tool); !s) return s;
      }
      if (r < literal.plannedRuns) {
        if (Status s = Again(*row.literal, literal); !s) return s;
      }
    }

    // No verdict for a tool cut off by the time limit, nor for one without a finished literal run.
    std::string verdict = "—";
    if (!tool.timedOut && tool.exitStatus != 0) {
      verdict = "**TOOL FAILED (exit " + std::to_string(tool.exitStatus) + ")**";
      differences_ = true;
    } else if (!tool.timedOut && row.literal && !literal.timedOut) {
      auto sameOut = SameBytes(toolOut, litOut);
      auto sameErr = SameBytes(toolErr, litErr);
      if (!sameOut) return sameOut.failure();
      if (!sameErr) return sameErr.failure();
      if (sameOut.value() && sameErr.value() && tool.exitStatus == literal.exitStatus) {
        verdict = "same";
      } else {
        verdict = "**DIFFERENT OUTPUT** (kept in bench-outputs/" + stem + ".*)";
        differences_ = true;
      }
    }
    // The captures are kept only to look into a difference or a failure.
    if (verdict == "—" || verdict == "same") {
      for (const auto& p : {toolOut, toolErr, litOut, litErr}) fs::remove(p, error);
    }

    std::string literalCell =
        row.literal ? TimeCell(literal, options_.timeoutSeconds) : row.noLiteral;
    std::string ratio = "—";
    if (row.literal && !tool.samples.empty() && !literal.samples.empty()) {
      ratio = FormatRatio(literal.Median() / tool.Median());
    }
    std::printf(
        "| %s | %s | %s | %s | %s | %s | %s | %s |\n", row.program.c_str(), row.input.c_str(),
        TimeCell(tool, options_.timeoutSeconds).c_str(), literalCell.c_str(), ratio.c_str(),
        FormatMemory(tool.maxRssKib).c_str(),
        row.literal && literal.maxRssKib > 0 ? FormatMemory(literal.maxRssKib).c_str() : "—",
        verdict.c_str());
    std::fflush(stdout);
    return {};
  }

  // A row of in-process timings, already measured: a tool's routine against the literal one.
  void PrintInProcess(const std::string& program, const std::string& input, double tool,
                      double literal, int runs, const std::string& verdict) {
    if (!options_.only.empty() && program.find(options_.only) == std::string::npos &&
        input.find(options_.only) == std::string::npos)
      return;
    const std::string ratio = FormatRatio(literal / tool);
    const std::string n = " (" + std::to_string(runs) + ")";
    std::printf("| %s | %s | %s | %s | %s | — | — | %s |\n", program.c_str(), input.c_str(),
                (FormatSeconds(tool) + n).c_str(), (FormatSeconds(literal) + n).c_str(),
                ratio.c_str(), verdict.c_str());
    std::fflush(stdout);
  }

  Result<RunResult> Plain(const Command& command) {
    return Account(RunOnce(command, {}, {}, options_.timeoutSeconds));
  }

  Result<RunResult> Account(Result<RunResult> run) {
    if (run) {
      wallSeconds_ += run->seconds;
      cpuSeconds_ += run->cpuSeconds;
    }
    return run;
  }

 private:
  // The capturing first run, which also decides how many timed runs follow.
  Status First(const Command& command, const fs::path& out, const fs::path& err, Measurement& m) {
    auto run = Account(RunOnce(command, out, err, options_.timeoutSeconds));
    if (!run) return run.failure();
    m.Add(run.value());
    m.exitStatus = run->exitStatus;
    if (m.timedOut) return {};
    std::error_code error;
    const std::uintmax_t written = fs::file_size(out, error);
    if (run->seconds >= kSlowRun && !error && written <= kSmallOutput) {
      m.samples.push_back(run->seconds);
    } else {
      m.plannedRuns = run->seconds >= kSlowRun   ? 1
                      : run->seconds >= kFastRun ? std::min(kMediumRuns, options_.runs)
                                                 : options_.runs;
    }
    return {};
  }

  Status Again(const Command& command, Measurement& m) {
    if (m.timedOut) return {};
    auto run = Plain(command);
    if (!run) return run.failure();
    m.Add(run.value());
    if (!run->timedOut) m.samples.push_back(run->seconds);
    return {};
  }

  Options options_;
  bool differences_ = false;
  double wallSeconds_ = 0, cpuSeconds_ = 0;
};

// The in-process reader benchmark's CSV: the median real time (in ms) and the "points" counter of
// each benchmark, by name.
struct CsvEntry {
  std::string name;
  double milliseconds = 0;
  double points = -1;
};

std::vector<std::string> SplitCsv(std::string_view line) {
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.push_back(field);
      field.clear();
    } else {
      field.push_back(c);
    }
  }
  fields.push_back(field);
  return fields;
}

double ParseDouble(const std::string& text) {
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

std::vector<CsvEntry> ReadMedians(const fs::path& csv) {
  std::vector<CsvEntry> entries;
  std::ifstream in(csv);
  std::string line;
  std::vector<std::string> header;
  while (std::getline(in, line)) {
    auto fields = SplitCsv(line);
    if (!fields.empty() && fields[0] == "name") {
      header = fields;
      continue;
    }
    if (header.empty() || fields.size() < 4) continue;
    const std::string suffix = "_median";
    if (fields[0].size() <= suffix.size() || !fields[0].ends_with(suffix)) continue;
    CsvEntry entry{fields[0].substr(0, fields[0].size() - suffix.size())};
    for (std::size_t k = 0; k < header.size() && k < fields.size(); ++k) {
      if (header[k] == "real_time") entry.milliseconds = ParseDouble(fields[k]);
      if (header[k] == "points" && !fields[k].empty()) entry.points = ParseDouble(fields[k]);
    }
    entries.push_back(entry);
  }
  return entries;
}

struct Inputs {
  const bench::InputPlan& plan;
  fs::path folder;
  std::string Path(std::string_view name) const { return (folder / name).string(); }
};

std::string TorusLabel(std::string_view file, const bench::TorusGrid& grid) {
  return std::string(file) + " (" + FormatCount(grid.Vertices()) + " pts)";
}

std::vector<Row> PlanRows(const Options& options, const Inputs& in) {
  const bench::InputPlan& plan = in.plan;
  const fs::path bin = options.build / "bin", lit = options.build / "literal";
  std::vector<Row> rows;
  const auto add = [&](const std::string& tool, const std::string& input,
                       std::vector<std::string> arguments, double pairs = 0) {
    Row row{tool, input, {bin / tool, arguments}, std::nullopt};
    const fs::path literal = lit / ("literal_" + tool);
    if (pairs > kPairBudget)
      row.noLiteral = "skipped (n² pairs)";
    else if (fs::exists(literal))
      row.literal = Command{literal, arguments};
    rows.push_back(row);
  };
  const auto pairs = [](std::uint64_t n, int searches) {
    return searches * static_cast<double>(n) * static_cast<double>(n - 1) / 2;
  };
  const auto baseline = [&](const std::string& name, const fs::path& program,
                            const std::string& input, std::vector<std::string> arguments) {
    rows.push_back(Row{name, input, {program, arguments}, std::nullopt});
  };

  const std::string torusSmall = TorusLabel(bench::kTorusSmall, plan.torusSmall);
  const std::string torusLarge = TorusLabel(bench::kTorusLarge, plan.torusLarge);
  const std::string sphere =
      std::string(bench::kSphere) + " (" + FormatCount(plan.spherePoints) + " pts)";
  for (const char* order : {"lis", "sil", "lsi", "sli"}) {
    add(std::string("meshaxes_") + order, torusSmall, {in.Path(bench::kTorusSmall)});
    add(std::string("meshaxes_") + order, sphere, {in.Path(bench::kSphere)});
  }
  // Finer steps, against the rows above: the literal programs would take minutes (every point
  // for each of up to a million directions), and the tests compare the steps' outputs.
  for (const char* order : {"lis", "sil", "lsi", "sli"})
    for (const auto& [file, label] :
         {std::pair{bench::kTorusSmall, torusSmall}, std::pair{bench::kSphere, sphere}})
      for (const char* step : {"0.5", "0.25"}) {
        const std::string tool = std::string("meshaxes_") + order;
        rows.push_back(Row{tool,
                           label + ", step " + step,
                           {bin / tool, {in.Path(file), step}},
                           std::nullopt,
                           "not run"});
      }
  const std::string torusMid = TorusLabel(bench::kTorusMid, plan.torusMid);
  add("meshaxes", torusMid, {in.Path(bench::kTorusMid)}, pairs(plan.torusMid.Vertices(), 2));
  add("meshaxes", torusSmall, {in.Path(bench::kTorusSmall)}, pairs(plan.torusSmall.Vertices(), 2));
  add("meshaxes", torusLarge, {in.Path(bench::kTorusLarge)}, pairs(plan.torusLarge.Vertices(), 2));
  baseline("read input (cat)", "/bin/cat", torusLarge, {in.Path(bench::kTorusLarge)});

  for (const auto& [file, n] : {std::pair{bench::kOutlineSmall, plan.outlineSmall},
                                std::pair{bench::kOutlineLarge, plan.outlineLarge}}) {
    const std::string label = std::string(file) + " (" + FormatCount(n) + " pts)";
    add("contouraxes_sl", label, {in.Path(file)});
    add("contouraxes_ls", label, {in.Path(file)});
    add("contouraxes", label, {in.Path(file)}, pairs(n, 1));
    if (file == bench::kOutlineLarge)
      baseline("read input (cat)", "/bin/cat", label, {in.Path(file)});
  }

  // The angle search at fine steps over a set that is all hull, against a step of 180 degrees (one
  // direction), which is little more than reading the file.
  const std::string ellipse =
      std::string(bench::kEllipse) + " (" + FormatCount(plan.ellipsePoints) + " pts)";
  for (const char* step : {"180", "1", "0.1"})
    for (const char* tool : {"contouraxes_sl", "contouraxes_ls"})
      add(tool, ellipse + ", step " + step, {in.Path(bench::kEllipse), step});

  for (const auto& [file, grid] : {std::pair{bench::kMeshLarge, plan.meshLarge},
                                   std::pair{bench::kMeshSmall, plan.meshSmall}}) {
    add("meshtext",
        std::string(file) + " (" + FormatCount(grid.Vertices()) + " v, " +
            FormatCount(grid.Faces()) + " f)",
        {in.Path(file)});
  }
  add("meshpoints",
      std::string(bench::kScan) + " (" + FormatCount(plan.scan.Vertices()) +
          " v, normals, colours)",
      {in.Path(bench::kScan)});

  const std::string side = std::to_string(plan.imageSide);
  for (const auto& [file, kind] : {std::pair{bench::kLabels16, "16-bit LZW+predictor"},
                                   std::pair{bench::kLabels8, "8-bit PackBits"}}) {
    const std::string label = std::string(file) + " (" + side + "², " + kind + ")";
    add("labelmoments", label, {in.Path(file), "1", "1"});
    add("labelhull", label, {in.Path(file), "1-65535"});
    baseline("libtiff strip decode", options.build / "benchmarks" / "bench_tiff_decode", label,
             {in.Path(file)});
  }
  // The same 16-bit picture in the kinds of files that only the tools read.
  for (const auto& [file, kind] :
       {std::pair{bench::kLabels16Deflate, "16-bit Deflate+predictor"},
        std::pair{bench::kLabels16Tiled, "16-bit LZW+predictor, 256² tiles"}}) {
    const std::string label = std::string(file) + " (" + side + "², " + kind + ")";
    rows.push_back(Row{"labelmoments",
                       label,
                       {bin / "labelmoments", {in.Path(file), "1", "1"}},
                       std::nullopt,
                       "refused"});
    rows.push_back(Row{"labelhull",
                       label,
                       {bin / "labelhull", {in.Path(file), "1-65535"}},
                       std::nullopt,
                       "refused"});
    baseline("libtiff strip decode", options.build / "benchmarks" / "bench_tiff_decode", label,
             {in.Path(file)});
  }
  // The picture on a side twice as long: four times the pixels, and for the tools (which measure
  // a strip at a time) the same peak memory.
  {
    const std::string label = std::string(bench::kLabels16Large) + " (" +
                              std::to_string(plan.largeImageSide) + "², 16-bit LZW+predictor)";
    add("labelmoments", label, {in.Path(bench::kLabels16Large), "1", "1"});
    add("labelhull", label, {in.Path(bench::kLabels16Large), "1-65535"});
  }
  // Labels of 32 bits, which only the tools read: one picture with a million labels and with
  // 60,000, to show what the number of labels costs.
  for (const auto& [file, labels] : {std::pair{bench::kLabels32Many, plan.manyLabels},
                                     std::pair{bench::kLabels32Fewer, plan.fewerLabels}}) {
    const std::string label = std::string(file) + " (" + side + "², 32-bit LZW+predictor, " +
                              FormatCount(labels) + " labels)";
    for (const auto& [tool, tail] :
         {std::pair<const char*, std::vector<std::string>>{"labelmoments", {"1", "1"}},
          std::pair<const char*, std::vector<std::string>>{"labelhull", {"1-"}}}) {
      std::vector<std::string> args{in.Path(file)};
      args.insert(args.end(), tail.begin(), tail.end());
      rows.push_back(Row{tool, label, {bin / tool, args}, std::nullopt, "refused"});
    }
  }
  // Labels chosen to fall in one run of the hash table's first hash, against random ones in the
  // same picture: the cost of the labels, not of their values.
  for (const auto& [file, kind] : {std::pair{bench::kLabels32Colliding, "colliding"},
                                   std::pair{bench::kLabels32Spread, "random"}}) {
    const std::string label = std::string(file) + " (" + std::to_string(plan.collidingSide) +
                              "², 32-bit, " + FormatCount(plan.collidingLabels) + " " + kind +
                              " labels)";
    rows.push_back(Row{"labelmoments",
                       label,
                       {bin / "labelmoments", {in.Path(file), "1", "1"}},
                       std::nullopt,
                       "refused"});
  }
  return rows;
}

// The reader alone, in process: ReadPointList against literal::ReadPointList on the large files.
Status MeasureReaders(const Options& options, const Inputs& in, BenchRun& bench) {
  const std::string torus = TorusLabel(bench::kTorusLarge, in.plan.torusLarge);
  const std::string outline =
      std::string(bench::kOutlineLarge) + " (" + FormatCount(in.plan.outlineLarge) + " pts)";
  char gigabytes[32];
  std::snprintf(gigabytes, sizeof gigabytes, "%g",
                static_cast<double>(in.plan.longLineBytes) / 1e9);
  const std::string longLine =
      std::string(bench::kLongLine) + " (a " + gigabytes + " GB single line)";
  if (!options.only.empty() &&
      std::string("ReadPointList").find(options.only) == std::string::npos &&
      torus.find(options.only) == std::string::npos &&
      outline.find(options.only) == std::string::npos &&
      longLine.find(options.only) == std::string::npos)
    return {};
  std::fprintf(stderr, "bench: ReadPointList in process\n");
  const fs::path csv = options.build / "bench-outputs" / "point_reader.csv";
  std::error_code error;
  fs::create_directories(csv.parent_path(), error);
  // A median needs repeated runs: Google Benchmark reports none for a single repetition.
  const int repetitions = std::max(3, options.runs);
  Command command{options.build / "benchmarks" / "bench_point_reader",
                  {"--benchmark_format=csv", "--benchmark_min_time=0.05",
                   "--benchmark_repetitions=" + std::to_string(repetitions),
                   "--benchmark_report_aggregates_only=true", "3:" + in.Path(bench::kTorusLarge),
                   "2:" + in.Path(bench::kOutlineLarge), "2:" + in.Path(bench::kLongLine)}};
  auto run = RunOnce(command, csv, {}, 20 * options.timeoutSeconds);
  if (!run) return run.failure();
  if (run->exitStatus != 0) return Error("bench_driver : bench_point_reader failed.");
  const auto entries = ReadMedians(csv);
  for (const auto& [file, label] :
       {std::pair{bench::kTorusLarge, torus}, std::pair{bench::kOutlineLarge, outline},
        std::pair{bench::kLongLine, longLine}}) {
    const auto find = [&](const std::string& name) -> const CsvEntry* {
      for (const auto& e : entries)
        if (e.name == name) return &e;
      return nullptr;
    };
    const CsvEntry* tool = find("ReadPointList/" + std::string(file));
    const CsvEntry* literal = find("literal::ReadPointList/" + std::string(file));
    if (tool == nullptr || literal == nullptr)
      return Error("bench_driver : no result for " + std::string(file) + " in " + csv.string() +
                   ".");
    std::string verdict = "same point count";
    if (tool->points != literal->points) verdict = "**DIFFERENT POINT COUNT**";
    bench.PrintInProcess("ReadPointList (in process)", label, tool->milliseconds / 1000,
                         literal->milliseconds / 1000, repetitions, verdict);
  }
  return {};
}

// The median user time and the peak memory of a program over its runs: --runs runs below 1 s of
// user time, 3 below 5 s, the first alone above.
struct UserTime {
  double median = 0;
  long maxRssKib = 0;
  bool failed = false;
};

Result<UserTime> MeasureUser(const Options& options, const Command& command) {
  std::vector<double> samples;
  UserTime result;
  for (int r = 0;; ++r) {
    auto run = RunOnce(command, {}, {}, options.timeoutSeconds);
    if (!run) return run.failure();
    if (run->exitStatus != 0) {
      result.failed = true;
      return result;
    }
    samples.push_back(run->userSeconds);
    result.maxRssKib = std::max(result.maxRssKib, run->maxRssKib);
    const double first = samples.front();
    const int runs = first >= kSlowRun ? 1 : first >= kFastRun ? kMediumRuns : options.runs;
    if (r + 1 >= runs) break;
  }
  std::sort(samples.begin(), samples.end());
  const std::size_t n = samples.size();
  result.median = n % 2 == 1 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
  return result;
}

std::string UserCell(const UserTime& t) {
  if (t.failed) return "**failed**";
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", t.median);
  return text;
}

// The scaling tables: every row a program on one shape at every count of the plan.
Status MeasureScaling(const Options& options) {
  const fs::path bin = options.build / "bin";
  const auto keep = [&](const std::string& program, std::string_view shape) {
    return options.only.empty() || program.find(options.only) != std::string::npos ||
           shape.find(options.only) != std::string::npos;
  };
  std::printf("| program | shape |");
  for (const std::uint64_t n : bench::kScaleCounts) std::printf(" %s |", FormatCount(n).c_str());
  std::printf(" growth per decade |\n|---|---|");
  for (std::size_t k = 0; k < std::size(bench::kScaleCounts); ++k) std::printf("---:|");
  std::printf("---|\n");
  std::fflush(stdout);
  struct Program {
    std::string name;
    fs::path path;
    std::vector<std::string> extra;
  };
  std::vector<Program> programs{{"wc -l", "/usr/bin/wc", {"-l"}},
                                {"read alone (meshaxes_lis, step 360)", bin / "meshaxes_lis", {}}};
  for (const char* order : {"lis", "sil", "lsi", "sli"})
    programs.push_back(
        {std::string("meshaxes_") + order, bin / ("meshaxes_" + std::string(order)), {}});
  for (const std::string_view shape : bench::kScaleShapes) {
    for (const Program& program : programs) {
      if (!keep(program.name, shape)) continue;
      std::fprintf(stderr, "bench: %s on %s\n", program.name.c_str(), std::string(shape).c_str());
      std::string times, growth;
      double previous = 0;
      for (const std::uint64_t n : bench::kScaleCounts) {
        Command command{program.path, program.extra};
        command.arguments.push_back((options.inputs / bench::ScaleFile(shape, n)).string());
        if (program.name.starts_with("read alone")) command.arguments.push_back("360");
        auto t = MeasureUser(options, command);
        if (!t) return t.failure();
        times += " " + UserCell(t.value()) + ", " + FormatMemory(t->maxRssKib) + " |";
        // A time below the clock's resolution gives no growth: "—" keeps the decades in place.
        if (n != bench::kScaleCounts[0]) {
          char text[32] = "—";
          if (previous > 0 && t->median > 0)
            std::snprintf(text, sizeof text, "×%.1f", t->median / previous);
          growth += (growth.empty() ? "" : " ") + std::string(text);
        }
        previous = t->median;
      }
      std::printf("| %s | %s |%s %s |\n", program.name.c_str(), std::string(shape).c_str(),
                  times.c_str(), growth.c_str());
      std::fflush(stdout);
    }
  }

  return {};
}

std::string CpuModel() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("model name")) {
      const auto colon = line.find(':');
      if (colon != std::string::npos) return line.substr(colon + 2);
    }
  }
  return "unknown processor";
}

Result<Options> ParseOptions(std::span<char*> arguments) {
  Options options;
  const Failure usage = Error(
      "usage : bench_driver --build DIR --inputs DIR [--quick | --scale] [--runs N] "
      "[--timeout SECONDS] [--only TEXT]");
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    const std::string_view a = arguments[k];
    const auto value = [&]() -> std::optional<std::string_view> {
      if (k + 1 >= arguments.size()) return std::nullopt;
      return std::string_view(arguments[++k]);
    };
    const auto number = [&](int& into) {
      const auto text = value();
      if (!text) return false;
      const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), into);
      return ec == std::errc{} && end == text->data() + text->size() && into > 0;
    };
    if (a == "--quick") {
      options.quick = true;
    } else if (a == "--scale") {
      options.scale = true;
    } else if (a == "--build" || a == "--inputs" || a == "--only") {
      const auto text = value();
      if (!text) return usage;
      if (a == "--build") options.build = std::string(*text);
      if (a == "--inputs") options.inputs = std::string(*text);
      if (a == "--only") options.only = std::string(*text);
    } else if (a == "--runs") {
      if (!number(options.runs)) return usage;
    } else if (a == "--timeout") {
      if (!number(options.timeoutSeconds)) return usage;
    } else {
      return usage;
    }
  }
  if (options.build.empty() || options.inputs.empty()) return usage;
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  auto parsed = ParseOptions(std::span(argv + 1, static_cast<std::size_t>(argc - 1)));
  if (!parsed) return ReportFailure(parsed.failure());
  Options options = parsed.value();
  if (options.quick) options.runs = 1;
  if (options.scale) {
    std::printf("Plan: scale inputs. %s, %ld cores.\n\n", CpuModel().c_str(),
                sysconf(_SC_NPROCESSORS_ONLN));
    std::printf(
        "Median processor time in user mode of whole processes (output to /dev/null), and the "
        "largest maximum resident set size over the runs; growth is each count's time over the "
        "previous one's.\n\n");
    if (Status s = MeasureScaling(options); !s) return ReportFailure(s.failure());
    return 0;
  }
  const Inputs inputs{options.quick ? bench::kQuickPlan : bench::kFullPlan, options.inputs};
  const auto start = Clock::now();

  BenchRun bench(options);
  std::printf("Plan: %s inputs. %s, %ld cores.\n\n", std::string(inputs.plan.name).c_str(),
              CpuModel().c_str(), sysconf(_SC_NPROCESSORS_ONLN));
  std::printf(
      "Median wall time of whole processes (spawn, exec, read the input file, output to /dev/null);"
      " in parentheses the number of timed runs. Speed-up is literal ÷ tool. Peak memory is the "
      "largest maximum resident set size of the process over its runs.\n\n");
  std::printf(
      "| program | input | tool | literal | speed-up | tool peak | literal peak | output |\n");
  std::printf("|---|---|---:|---:|---:|---:|---:|---|\n");
  std::fflush(stdout);

  for (const Row& row : PlanRows(options, inputs)) {
    if (Status s = bench.Measure(row); !s) return ReportFailure(s.failure());
  }
  if (Status s = MeasureReaders(options, inputs, bench); !s) return ReportFailure(s.failure());

  // The floor under every peak-memory figure: a child counts the driver's pages until exec.
  const double cpuShare = bench.CpuShare();
  auto floor = bench.Plain(Command{"/bin/true", {}});
  if (!floor) return ReportFailure(floor.failure());
  const double minutes = std::chrono::duration<double>(Clock::now() - start).count() / 60;
  std::printf(
      "\nPeak memory includes about %s that any process started here shows (/bin/true). The "
      "programs had a core for %.0f%% of their wall time (processor time ÷ wall time over all "
      "runs; well below 100%% means a busy machine and stretched wall times). The benchmark took "
      "%.1f minutes.\n",
      FormatMemory(floor->maxRssKib).c_str(), 100 * cpuShare, minutes);
  if (bench.differences()) {
    std::printf("\n**Some outputs differ between the tool and its literal program: see above.**\n");
    std::fprintf(stderr, "bench: some outputs differ between a tool and its literal program.\n");
    return 1;
  }
  return 0;
}
