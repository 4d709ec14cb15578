#include "core/error.hpp"

#include <cstdio>

namespace shapemeasure {

Failure Error(std::string_view text) {
  std::string message(text);
  message += '\n';
  return Failure{std::move(message)};
}

int ReportFailure(const Failure& failure) {
  std::fwrite(failure.message.data(), 1, failure.message.size(), stderr);
  std::fflush(stderr);
  return 1;
}

Status FinishStandardOutput() {
  // ferror catches a failure of an earlier, buffered write that fflush alone would not report
  // again.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) return Error("write error.");
  return {};
}

}  // namespace shapemeasure
