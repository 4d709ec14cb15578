/*
 * Builds a failure's single line from the fault table's text and the failure's own prefix, in an
 * order picked by the fault's form, and sends it to stderr in one write. The line feed is added in
 * one place, after the switch, for every form.
 */
#include "core/error.hpp"

#include <cstdio>

namespace shapemeasure {

std::string Failure::message() const {
  constexpr std::string_view kSeparator = " : ";
  constexpr std::string_view kWarningTail = " (warning).";
  const std::string_view text = FaultText(fault_);
  std::string line;
  // The final 1 is the line feed. Separator and warning tail are counted even for forms that omit
  // them, so no append outgrows the reservation.
  line.reserve(prefix_.size() + kSeparator.size() + text.size() + kWarningTail.size() + 1);
  switch (FormOf(fault_)) {
    case FaultForm::kLine:
      if (!prefix_.empty()) line.append(prefix_).append(kSeparator);
      line.append(text);
      break;
    case FaultForm::kWarning:
      line.append(prefix_).append(kSeparator).append(text).append(kWarningTail);
      break;
    case FaultForm::kUsage:
      line.append(text).append(kSeparator).append(prefix_);
      break;
    case FaultForm::kText:
      line.append(prefix_);
      break;
  }
  line += '\n';
  return line;
}

Failure Error(std::string_view text) { return Failure(Fault::kText, std::string(text)); }

int ReportFailure(const Failure& failure) {
  const std::string message = failure.message();
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fflush(stderr);
  return 1;
}

Status FinishStandardOutput() {
  // ferror catches a failure of an earlier, buffered write that fflush alone would not report
  // again.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) return Failure(Fault::kWriteError);
  return {};
}

}  // namespace shapemeasure
