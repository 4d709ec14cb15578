/*
 * Builds a program's usage failure and decides, before its real work, whether a run ends early.
 * StartProgram tries AnswerInformationRequest first and counts arguments only when that returns
 * nothing. A returned status, even 0, ends the run.
 */
#include "core/program.hpp"

#include <cstdio>
#include <utility>

#ifndef SHAPEMEASURE_VERSION
#error "SHAPEMEASURE_VERSION must name the project's version"
#endif

namespace shapemeasure {

Failure UsageFailure(const Program& program) {
  std::string arguments(program.name);
  arguments += ' ';
  arguments += program.arguments;
  return Failure(Fault::kUsage, std::move(arguments));
}

std::string_view Version() { return SHAPEMEASURE_VERSION; }

std::optional<int> AnswerInformationRequest(const Program& program, int argc,
                                            const char* const* argv) {
  if (argc != 2) return std::nullopt;
  const std::string_view request = argv[1];
  std::string text;
  if (request == "--help") {
    text = UsageFailure(program).message();
    text += program.summary;
  } else if (request == "--version") {
    text = std::string(program.name) + ' ' + std::string(Version());
  } else {
    return std::nullopt;
  }
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stdout);
  // The fwrite result is not looked at; the status returned here alone decides between 0 and a
  // reported failure.
  if (auto status = FinishStandardOutput(); !status) return ReportFailure(status.failure());
  return 0;
}

std::optional<int> StartProgram(const Program& program, int argc, const char* const* argv,
                                int arguments) {
  // Must precede the count check: with arguments == 1, a lone "--help" gives argc 2 and would pass
  // as an ordinary argument.
  if (auto answered = AnswerInformationRequest(program, argc, argv)) return answered;
  if (argc != arguments + 1) return ReportFailure(UsageFailure(program));
  return std::nullopt;
}

}  // namespace shapemeasure
