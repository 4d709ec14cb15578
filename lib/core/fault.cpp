/*
 * Turns a fault into its text and form by using the enumerator's number as the row index into one
 * constant table. Both lookups are a plain array access with no search and no bounds check, so
 * they rely on row i describing the fault numbered i. That rule is proved during compilation: a
 * consteval function walks the table and a static_assert stops the build when a row is absent,
 * extra or misplaced. A new fault therefore needs its enumerator and its row at the same position.
 */
#include "core/fault.hpp"

#include <array>

namespace shapemeasure {

namespace {

// The text views a string literal, which lives as long as the program, so FaultText can hand it
// out without copying.
struct FaultEntry {
  // The lookups go by position and do not read this; it lets InEnumerationOrder compare each row
  // with its index.
  Fault fault;
  // Decides where Failure::message puts the prefix relative to the text; for kText the line is the
  // prefix alone.
  FaultForm form;
  std::string_view text;
};

using enum FaultForm;

// The one table of texts, a row per fault in the enumeration's order (checked below).
constexpr FaultEntry kFaults[] = {
    {Fault::kUsage, kUsage, "usage"},
    {Fault::kMemoryAllocation, kLine, "memory allocation error."},
    {Fault::kWriteError, kLine, "write error."},
    {Fault::kNoPointFound, kLine, "no point found."},
    {Fault::kBadAngleStep, kLine, "bad step of angle in degree."},
    {Fault::kNotFiniteCoordinate, kLine, "not a finite coordinate."},
    {Fault::kBadUnitLength, kLine, "bad unit length."},
    {Fault::kBadRangeList, kLine, "bad range list."},
    {Fault::kBadHeader, kLine, "bad header."},
    {Fault::kBadVertex, kLine, "bad vertex."},
    {Fault::kBadFace, kLine, "bad face."},
    {Fault::kUnknownMeshFormat, kLine, "unknown mesh format."},
    {Fault::kHeaderLineTooLong, kLine, "bad header: line too long."},
    {Fault::kHeaderNoEnd, kLine, "bad header: no end_header."},
    {Fault::kHeaderUnknownLine, kLine, "bad header: unknown line."},
    {Fault::kHeaderNoFormatLine, kLine, "bad header: no format line."},
    {Fault::kHeaderUnknownFormat, kLine, "bad header: unknown format."},
    {Fault::kHeaderBadElementLine, kLine, "bad header: bad element line."},
    {Fault::kHeaderCountOutOfRange, kLine, "bad header: count out of range."},
    {Fault::kHeaderRepeatedVertexElement, kLine, "bad header: repeated vertex element."},
    {Fault::kHeaderPropertyOutsideElement, kLine, "bad header: property outside an element."},
    {Fault::kHeaderBadPropertyLine, kLine, "bad header: bad property line."},
    {Fault::kHeaderUnknownType, kLine, "bad header: unknown type."},
    {Fault::kHeaderTooManyProperties, kLine, "bad header: too many properties."},
    {Fault::kHeaderNoVertexCoordinates, kLine, "bad header: no x, y and z vertex properties."},
    {Fault::kHeaderNoVertexElement, kLine, "bad header: no vertex element."},
    {Fault::kFileNotFound, kLine, "file not found."},
    {Fault::kUnexpectedEndOfFile, kLine, "unexpected end of file."},
    {Fault::kBadMagicNumber, kLine, "bad magic number."},
    {Fault::kNoImageFileDirectory, kLine, "no image file directory."},
    {Fault::kMissingImageSize, kLine, "missing image size."},
    {Fault::kTooLargeImageSize, kLine, "too large image size."},
    {Fault::kBadBitsPerSample, kLine, "bad bits per sample."},
    {Fault::kFloatingPointSamples, kLine, "floating-point samples are not labels."},
    {Fault::kUnknownSampleFormat, kLine, "unknown sample format."},
    {Fault::kNoMemoryForDescription, kLine, "no allocatable memory for image description."},
    {Fault::kMissingDescription, kLine, "missing image description."},
    {Fault::kUnknownCompression, kLine, "unknown image compression method."},
    {Fault::kBadPhotometric, kLine, "bad photometric interpretation."},
    {Fault::kUnknownFillOrder, kLine, "unknown fill order."},
    {Fault::kBadSamplesPerPixel, kLine, "bad samples per pixel."},
    {Fault::kBadRowsPerStrip, kLine, "bad rows per strip."},
    {Fault::kBadPlanarConfiguration, kLine, "bad planar configuration."},
    {Fault::kUnknownPredictor, kLine, "unknown differencing predictor."},
    {Fault::kNoMemoryForCell, kLine, "no allocatable memory for cell."},
    {Fault::kNoMemoryForStripOffset, kLine, "no allocatable memory for strip offset."},
    {Fault::kMissingStripOffset, kLine, "missing strip offset."},
    {Fault::kBadNumberOfStripOffset, kLine, "bad number of strip offset."},
    {Fault::kNoMemoryForStripByteCount, kLine, "no allocatable memory for strip bytes count."},
    {Fault::kMissingStripByteCount, kLine, "missing strip bytes count."},
    {Fault::kBadNumberOfStripByteCount, kLine, "bad number of strip bytes count."},
    {Fault::kBadTileSize, kLine, "bad tile size."},
    {Fault::kNoMemoryForTileOffset, kLine, "no allocatable memory for tile offset."},
    {Fault::kMissingTileOffset, kLine, "missing tile offset."},
    {Fault::kBadNumberOfTileOffset, kLine, "bad number of tile offset."},
    {Fault::kNoMemoryForTileByteCount, kLine, "no allocatable memory for tile bytes count."},
    {Fault::kMissingTileByteCount, kLine, "missing tile bytes count."},
    {Fault::kBadNumberOfTileByteCount, kLine, "bad number of tile bytes count."},
    {Fault::kTooFewCodes, kLine, "too few codes."},
    {Fault::kPackBitsTooFewCodes, kLine, "MPB too few codes."},
    {Fault::kLzwTooFewCodes, kLine, "LZW too few codes."},
    {Fault::kLzwUnexpectedEndOfCode, kLine, "LZW unexpected end of code."},
    {Fault::kLzwBadCodeAfterClear, kLine, "LZW bad code after clear code."},
    {Fault::kLzwMissingClearCode, kLine, "LZW missing clear code."},
    {Fault::kLzwBadCode, kLine, "LZW bad code."},
    {Fault::kBadDeflateData, kLine, "bad deflate data."},
    {Fault::kTooManyCodes, kWarning, "too many codes"},
    {Fault::kPackBitsTooManyData, kWarning, "MPB too many data"},
    {Fault::kPackBitsTooManyCode, kWarning, "MPB too many code"},
    {Fault::kLzwTooManyData, kWarning, "LZW too many data"},
    {Fault::kLzwTooManyCode, kWarning, "LZW too many code"},
    {Fault::kLzwMissingEndOfCode, kWarning, "LZW missing end of code"},
    {Fault::kDeflateTooManyData, kWarning, "deflate too many data"},
    {Fault::kDeflateTooManyCode, kWarning, "deflate too many code"},
    {Fault::kText, kText, ""},
};

// A row out of place would give a fault another's text.
consteval bool InEnumerationOrder() {
  // The loop below sees only the rows that exist, so a table lacking its last row would pass it
  // and a lookup of kText would read past the array. kFaultCount is kText's number plus one, so
  // kText must stay the last enumerator.
  if (std::size(kFaults) != kFaultCount) return false;
  // For example, kUsage is 0 and kMemoryAllocation is 1: with those two rows swapped, the check
  // fails at i = 0, where the row holds 1. A repeated row fails too, since one number cannot equal
  // two indexes.
  for (std::size_t i = 0; i < std::size(kFaults); ++i)
    if (static_cast<std::size_t>(kFaults[i].fault) != i) return false;
  return true;
}
// Only count and order are checked here; a wrong text or form in a well-placed row still compiles.
static_assert(InEnumerationOrder());

}  // namespace

// kWriteError is the third enumerator, number 2, so kFaults[2] gives "write error."; a number cast
// from outside the enumeration would index past the table.
std::string_view FaultText(Fault fault) { return kFaults[static_cast<std::size_t>(fault)].text; }

// Neighbouring rows can differ: kBadDeflateData gives kLine, and kTooManyCodes right after it
// gives kWarning.
FaultForm FormOf(Fault fault) { return kFaults[static_cast<std::size_t>(fault)].form; }

}  // namespace shapemeasure
