#include "core/program.hpp"

#include <cstdio>

#include "core/error.hpp"

#ifndef SHAPEMEASURE_VERSION
#error "SHAPEMEASURE_VERSION must name the project's version"
#endif

namespace shapemeasure {

std::string UsageLine(const Program& program) {
  std::string line = "usage : ";
  line += program.name;
  line += ' ';
  line += program.arguments;
  return line;
}

std::string_view Version() { return SHAPEMEASURE_VERSION; }

std::optional<int> AnswerInformationRequest(const Program& program, int argc,
                                            const char* const* argv) {
  if (argc != 2) return std::nullopt;
  const std::string_view request = argv[1];
  std::string text;
  if (request == "--help") {
    text = UsageLine(program) + '\n';
    text += program.summary;
  } else if (request == "--version") {
    text = std::string(program.name) + ' ' + std::string(Version());
  } else {
    return std::nullopt;
  }
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (auto status = FinishStandardOutput(); !status) return ReportFailure(status.failure());
  return 0;
}

}  // namespace shapemeasure
