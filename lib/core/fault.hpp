// fault — every fault that the programs and the Python module report, and its text.
//
// A fault names what went wrong; its text, in the one table of fault.cpp, is what the user reads.
// A Failure (error.hpp) carries a fault and a prefix and renders the line by the fault's form:
//   kLine     "<text>\n", or "<prefix> : <text>\n" where there is a prefix (the reader's path)
//   kWarning  "<prefix> : <text> (warning).\n" (the reader's warnings; never a failure's)
//   kUsage    "<text> : <prefix>\n", the prefix being the program's name and arguments
//   kText     "<prefix>\n": a line of its own, for programs outside the suite (the bench, the
//             pictures, the literal reference programs), whose texts are not faults
// Every text is distinct; a kLine text ends with '.', a kWarning text does not (its line adds
// " (warning)."), and none holds a line feed.
//
// The enumeration keeps the label-image reader's faults together and in the order of its checks
// (rif.hpp), the failures from kFileNotFound to kBadDeflateData, then the warnings from
// kTooManyCodes to kDeflateTooManyCode, so that a range names them; so are the mesh points' format
// and header faults, from kUnknownMeshFormat to kHeaderNoVertexElement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace shapemeasure {

enum class Fault : std::uint8_t {
  // Every program.
  kUsage,
  kMemoryAllocation,
  kWriteError,
  // The point tools and the point reader.
  kNoPointFound,
  kBadAngleStep,
  kNotFiniteCoordinate,
  // The label tools.
  kBadUnitLength,
  kBadRangeList,
  // The mesh listing (meshtext).
  kBadHeader,
  kBadVertex,
  kBadFace,
  // The mesh points (meshpoints): the format, then why a PLY header cannot be read.
  kUnknownMeshFormat,
  kHeaderLineTooLong,
  kHeaderNoEnd,
  kHeaderUnknownLine,
  kHeaderNoFormatLine,
  kHeaderUnknownFormat,
  kHeaderBadElementLine,
  kHeaderCountOutOfRange,
  kHeaderRepeatedVertexElement,
  kHeaderPropertyOutsideElement,
  kHeaderBadPropertyLine,
  kHeaderUnknownType,
  kHeaderTooManyProperties,
  kHeaderNoVertexCoordinates,
  kHeaderNoVertexElement,
  // The label-image reader's failures, in the order of its checks; the first is every program's.
  kFileNotFound,
  kUnexpectedEndOfFile,
  kBadMagicNumber,
  kNoImageFileDirectory,
  kMissingImageSize,
  kTooLargeImageSize,
  kBadBitsPerSample,
  kFloatingPointSamples,
  kUnknownSampleFormat,
  kNoMemoryForDescription,
  kMissingDescription,
  kUnknownCompression,
  kBadPhotometric,
  kUnknownFillOrder,
  kBadSamplesPerPixel,
  kBadRowsPerStrip,
  kBadPlanarConfiguration,
  kUnknownPredictor,
  kNoMemoryForCell,
  kNoMemoryForStripOffset,
  kMissingStripOffset,
  kBadNumberOfStripOffset,
  kNoMemoryForStripByteCount,
  kMissingStripByteCount,
  kBadNumberOfStripByteCount,
  kBadTileSize,
  kNoMemoryForTileOffset,
  kMissingTileOffset,
  kBadNumberOfTileOffset,
  kNoMemoryForTileByteCount,
  kMissingTileByteCount,
  kBadNumberOfTileByteCount,
  kTooFewCodes,
  kPackBitsTooFewCodes,
  kLzwTooFewCodes,
  kLzwUnexpectedEndOfCode,
  kLzwBadCodeAfterClear,
  kLzwMissingClearCode,
  kLzwBadCode,
  kBadDeflateData,
  // The label-image reader's warnings.
  kTooManyCodes,
  kPackBitsTooManyData,
  kPackBitsTooManyCode,
  kLzwTooManyData,
  kLzwTooManyCode,
  kLzwMissingEndOfCode,
  kDeflateTooManyData,
  kDeflateTooManyCode,
  // A line of its own (form kText).
  kText,
};

inline constexpr std::size_t kFaultCount = static_cast<std::size_t>(Fault::kText) + 1;

enum class FaultForm : std::uint8_t { kLine, kWarning, kUsage, kText };

// The fault's text as the table holds it, without prefix, tail or line feed.
std::string_view FaultText(Fault fault);
FaultForm FormOf(Fault fault);

}  // namespace shapemeasure
