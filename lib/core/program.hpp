// program — what a program of the suite is called, how it is called, and its answers to --help and
// --version.
//
// Program holds a program's name, the arguments of its usage line and a one-line summary (the
// description of its manual page's NAME section). UsageFailure is the failure that a wrong
// argument count ends with, Fault::kUsage of "<name> <arguments>": its line is the first of --help.
//
// AnswerInformationRequest is called first in a main. Given exactly the one argument "--help" it
// prints the usage line and the summary, each with a line feed; given exactly "--version" it prints
// "<name> <version>" and a line feed (the version of the project, 1.0.0 for example). Either way it
// returns the exit status: 0, or 1 after Fault::kWriteError when the lines could not be written.
// For any other arguments it prints nothing and returns nothing, and the program goes on; no file
// can be named by an argument led by "-", so no run that names a file is taken for a request.
// Standard input is never read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace shapemeasure {

struct Program {
  std::string_view name;
  std::string_view arguments;  // "TIFF unitX unitY"
  std::string_view summary;    // "count, centroid, orientation and spreads of every label ..."
};

Failure UsageFailure(const Program& program);

// The project's version, "1.0.0".
std::string_view Version();

std::optional<int> AnswerInformationRequest(const Program& program, int argc,
                                            const char* const* argv);

// The start of a program of a fixed argument count: the answer to --help or --version, or the
// usage failure's exit status (after its line) when the count is not `arguments`; nothing when the
// program goes on.
std::optional<int> StartProgram(const Program& program, int argc, const char* const* argv,
                                int arguments);

}  // namespace shapemeasure
