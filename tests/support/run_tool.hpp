// Runs a built program as a user would: arguments, bytes on standard input, and the exact bytes it
// writes on standard output and standard error, with its exit status.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace shapemeasure {

struct ToolRun {
  std::string out;
  std::string err;
  int status = -1;         // exit status; 128 + signal number when a signal ended the program
  long peakKilobytes = 0;  // the program's peak resident memory, as the kernel counted it
};

enum class StdoutTarget { Pipe, DevFull, Closed };

struct ToolOptions {
  std::string input;  // written to standard input, which is then closed
  StdoutTarget stdoutTarget = StdoutTarget::Pipe;
  std::uint64_t addressSpaceBytes = 0;  // the program's RLIMIT_AS when not 0
};

// name is a program of this build (meshaxes_lis, ...).
ToolRun RunTool(const std::string& name, const std::vector<std::string>& args,
                const ToolOptions& options = {});

// A file that lives as long as the object, for tests that pass a path.
class TempFile {
 public:
  explicit TempFile(const std::string& contents);
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A path where no file exists.
std::string MissingPath();

// One row of an end-to-end table: the program, its arguments and standard input, and the exact
// standard output, standard error and exit status it must give.
struct ToolCase {
  const char* name;
  std::string tool;
  std::vector<std::string> args;
  std::string input;
  std::string out;
  std::string err;
  int status;
};

void PrintTo(const ToolCase& c, std::ostream* os);

// Runs the row with its input on standard input. In its arguments "@input" stands for a file
// holding the same input and "@missing" for a path where no file exists.
ToolRun RunToolCase(const ToolCase& c);

}  // namespace shapemeasure
