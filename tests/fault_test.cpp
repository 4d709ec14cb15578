/*
 * Walks the fault enumeration and holds each entry's text, form and range predicates to one
 * another, then pins a few finished lines byte for byte. The form decides how Failure joins its
 * optional prefix to the text, so the expected message is composed from FaultText and compared
 * with message(). The last two tests follow a Failure through Result and Status, and through
 * ReportFailure to standard error and the exit status.
 */
#include "core/fault.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "image/rif.hpp"

namespace shapemeasure {

namespace {

// Casts the indices below kFaultCount, so it covers the enumeration only while the enumerators run
// from 0 without gaps and the count keeps pace with them.
std::vector<Fault> AllFaults() {
  std::vector<Fault> faults;
  for (std::size_t i = 0; i < kFaultCount; ++i) faults.push_back(static_cast<Fault>(i));
  return faults;
}

// A prefix with the characters a path may bring: spaces, a colon, a percent sign.
constexpr std::string_view kPath = "dir/a b: 100%.tif";

TEST(Fault, EveryFaultRendersByItsForm) {
  const std::string path(kPath);
  for (const Fault fault : AllFaults()) {
    const std::string text(FaultText(fault));
    SCOPED_TRACE(text);
    switch (FormOf(fault)) {
      case FaultForm::kLine:
        EXPECT_EQ(Failure(fault).message(), text + "\n");
        EXPECT_EQ(Failure(fault, path).message(), path + " : " + text + "\n");
        break;
      case FaultForm::kWarning:
        EXPECT_EQ(Failure(fault, path).message(), path + " : " + text + " (warning).\n");
        break;
      case FaultForm::kUsage:
        // The order turns round here: the text comes first and the prefix, the tool's arguments,
        // follows it.
        EXPECT_EQ(Failure(fault, "tool file").message(), text + " : tool file\n");
        break;
      case FaultForm::kText:
        // The text of this form is empty, so the prefix alone makes the line, just as in an Error
        // built from a plain string.
        EXPECT_EQ(Failure(fault, path).message(), path + "\n");
        EXPECT_EQ(Error(kPath).message(), path + "\n");
        break;
    }
  }
}

TEST(Fault, TextsAreDistinctSentencesOfOneLine) {
  std::set<std::string_view> seen;
  for (const Fault fault : AllFaults()) {
    const std::string_view text = FaultText(fault);
    const FaultForm form = FormOf(fault);
    SCOPED_TRACE(std::string(text));
    // Faults of this form must leave before the insert below, where a second empty text would
    // count as repeated.
    if (form == FaultForm::kText) {
      EXPECT_TRUE(text.empty());
      continue;
    }
    EXPECT_TRUE(seen.insert(text).second) << "repeated";
    // Fatal, because front() and back() are undefined on an empty view.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find('\n'), std::string_view::npos);
    EXPECT_NE(text.front(), ' ');
    EXPECT_NE(text.back(), ' ');
    // Only a kLine text ends its message; a warning gets its stop after "(warning)" and a usage
    // text runs on into " : ".
    EXPECT_EQ(text.ends_with('.'), form == FaultForm::kLine);
    // A failure's line never looks like a warning's.
    EXPECT_FALSE(text.ends_with("(warning)."));
  }
}

// The reader's ranges hold exactly its faults: every warning is in the warning range, and the
// failure range holds lines only.
TEST(Fault, ReaderRangesMatchTheForms) {
  for (const Fault fault : AllFaults()) {
    SCOPED_TRACE(std::string(FaultText(fault)));
    EXPECT_EQ(IsReaderWarning(fault), FormOf(fault) == FaultForm::kWarning);
    // Holds one way only: kMemoryAllocation is a kLine fault outside the range.
    if (IsReaderFailure(fault)) {
      EXPECT_EQ(FormOf(fault), FaultForm::kLine);
    }
  }
  EXPECT_TRUE(IsReaderFailure(Fault::kFileNotFound));
  EXPECT_TRUE(IsReaderFailure(Fault::kBadDeflateData));
  EXPECT_FALSE(IsReaderFailure(Fault::kMemoryAllocation));
}

// Bytes that scripts and users match on.
TEST(Fault, KnownLinesAreExact) {
  // Spelled out rather than built from FaultText, so a reworded text fails here though the form
  // test would still pass.
  const struct {
    Failure failure;
    std::string_view bytes;
  } kLines[] = {
      {Failure(Fault::kFileNotFound), "file not found.\n"},
      {Failure(Fault::kFileNotFound, "in.tif"), "in.tif : file not found.\n"},
      {Failure(Fault::kMemoryAllocation), "memory allocation error.\n"},
      {Failure(Fault::kWriteError), "write error.\n"},
      {Failure(Fault::kBadAngleStep), "bad step of angle in degree.\n"},
      {Failure(Fault::kUsage, "meshaxes_lis file {step}"), "usage : meshaxes_lis file {step}\n"},
      {Failure(Fault::kUsage, "labelmoments TIFF unitX unitY"),
       "usage : labelmoments TIFF unitX unitY\n"},
      {Failure(Fault::kHeaderNoVertexCoordinates),
       "bad header: no x, y and z vertex properties.\n"},
      {Failure(Fault::kNoMemoryForCell, "in.tif"), "in.tif : no allocatable memory for cell.\n"},
      {Failure(Fault::kLzwTooManyData, "in.tif"), "in.tif : LZW too many data (warning).\n"},
  };
  for (const auto& [failure, bytes] : kLines) EXPECT_EQ(failure.message(), bytes);
}

TEST(Failure, TravelsWithItsFaultAndPrefix) {
  const Result<int> result = Failure(Fault::kMissingImageSize, "in.tif");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.failure().fault(), Fault::kMissingImageSize);
  EXPECT_EQ(result.failure().prefix(), "in.tif");
  const Status status = result.failure();
  EXPECT_EQ(status.failure().message(), "in.tif : missing image size.\n");
}

TEST(Failure, ReportWritesTheLineAndGivesExitStatusOne) {
  // Capturing must begin before the report is written.
  testing::internal::CaptureStderr();
  const int status = ReportFailure(Failure(Fault::kUsage, "meshtext MESH"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "usage : meshtext MESH\n");
  EXPECT_EQ(status, 1);
}

}  // namespace

}  // namespace shapemeasure
