// rif — the label-image reader: the first image of a TIFF file as a grid of unsigned label samples
// of 16, 32 or 64 bits.
//
// Input: a path and an ImageRequest naming the parts wanted. The header (byte order "II" or "MM",
// the number 42, a non-zero offset of the first image file directory) is always read and checked;
// everything else only for the parts that need it. A BigTIFF file (43, then the offset size 8 and a
// reserved 0, then an 8-byte directory offset) is read by the same rules, with 8-byte directory
// counts, entry counts, value fields and offsets; its SHORT or LONG values may also be LONG8,
// SLONG8 or IFD8, an 8-byte value above 2^32 - 1 counting as 2^32 - 1. Tags, by the part that reads
// them:
//   size, pixels           ImageWidth (256), ImageLength (257): single SHORT or LONG, 1 to 2^31-1
//   bitsPerSample, pixels  BitsPerSample (258): single SHORT, 1 to 16, 32 or 64; absent or unusable
//                          means 1
//                          SampleFormat (339), for 32 and 64 bits only: single SHORT, 1 (unsigned)
//                          or 2 (signed); absent or unusable means 1. Either way the sample is its
//                          unsigned bit pattern (a signed -1 of 32 bits is 4294967295). Images of
//                          1 to 16 bits never look at it, so they read alike whatever it says.
//   description            ImageDescription (270) of type ASCII: its count of bytes as stored
//   pixels                 Compression (259): 1 none, 5 LZW, 32773 PackBits, 8 or 32946 Deflate
//                          (a zlib stream per strip or tile)
//                          PhotometricInterpretation (262): 0, 1, 3 or 4, samples kept as stored
//                          FillOrder (266): 1, or 2 for bit-reversed strip bytes
//                          SamplesPerPixel (277): 1;  PlanarConfiguration (284): 1
//                          RowsPerStrip (278): above the height, or absent, means one strip
//                          Predictor (317): 1 none, 2 horizontal differencing, added with
//                          unsigned wrap-around at the sample's width
//                          StripOffsets (273), StripByteCounts (279): SHORT or LONG, one per strip
//                          or, where StripOffsets is absent or of another type and a TileWidth
//                          entry is there, tiles: TileWidth (322), TileLength (323): single SHORT
//                          or LONG, not 0 (any size: a tile may be larger than the image);
//                          TileOffsets (324), TileByteCounts (325): SHORT or LONG, one per tile,
//                          row by row. Each tile is decoded whole, as a strip of TileLength rows of
//                          TileWidth samples, and cut at the image's right and bottom edges; but a
//                          tile whose samples take more than both the image's and 16 MiB is decoded
//                          as a strip of only its rows inside the image, its data past them warned
//                          of as a strip's.
// Only the first directory is read (of a file of several pages, the first image is the one
// delivered); of two entries with the same tag the first in the file counts.
// A tag that is absent, of another type, or not single-valued takes its default. Samples of 1 to 7
// and 9 to 15 bits are packed most significant bit first, each row starting on a byte boundary;
// 16-, 32- and 64-bit samples are in the file's byte order.
//
// Output: a LabelImage that the caller owns. width and height are set when size or pixels were
// asked for, bitsPerSample when bitsPerSample or pixels were; the description only when asked for
// and present, exactly the entry's count of bytes as stored (so usually ending in the zero byte
// that closes a TIFF text); samples only when pixels were asked for, height rows of width values,
// each below 2^bitsPerSample: in `samples` (16-bit) for 1 to 16 bits, in `samples32` or
// `samples64` for 32 or 64 bits, the other two vectors left empty. VisitLabelRows hands a
// measurement the image as rows of its own sample type.
//
// Warnings are not fatal: the strip decoders report data left over at the end of a strip through
// the WarningSink, as the complete standard-error text "<path> : <text> (warning).\n" of a
// warning fault (fault.hpp), when the strip's last row has been read, and reading goes on:
//   kTooManyCodes  kPackBitsTooManyData  kPackBitsTooManyCode  kLzwTooManyData  kLzwTooManyCode
//   kLzwMissingEndOfCode
//   kDeflateTooManyData  (a Deflate strip that inflates past its rows: the rows are kept)
//   kDeflateTooManyCode  (a Deflate strip's count holds bytes after its stream's end, or bytes
//                        the file lacks, as a strip of the other compressions warns of them)
//
// Failures: the Failure carries the fault and the path, and renders "<path> : <text>\n"; the
// first failing check, in this order, decides:
//   kFileNotFound                        the file cannot be opened
//   kUnexpectedEndOfFile                 the file ends where a byte is needed: header, directory,
//                                        tag values, strip tables, strip data
//   kBadMagicNumber                      byte-order mark, 42 (or 43), or BigTIFF's 8 and 0 wrong
//   kNoImageFileDirectory                first directory offset 0
//   kMissingImageSize                    width, then height, absent or 0
//   kTooLargeImageSize                   width or height 2^31 or more
//   kBadBitsPerSample                    0, or above 16 and neither 32 nor 64
//   kFloatingPointSamples                32 or 64 bits with SampleFormat 3
//   kUnknownSampleFormat                 32 or 64 bits with a SampleFormat other than 1, 2 or 3
//   kNoMemoryForDescription              count + 1 bytes cannot be had
//   kMissingDescription                  the file holds fewer bytes than the count
//   kUnknownCompression  kBadPhotometric  kUnknownFillOrder  kBadSamplesPerPixel
//   kBadRowsPerStrip  kBadPlanarConfiguration  kUnknownPredictor
//   kNoMemoryForCell                     height x 8 + height x width x s bytes cannot be had, s
//                                        being the sample's size: 2 for 1 to 16 bits, 4 or 8
//   kNoMemoryForStripOffset  kMissingStripOffset  kBadNumberOfStripOffset
//   kNoMemoryForStripByteCount  kMissingStripByteCount  kBadNumberOfStripByteCount
//   tiled, after the image's memory:  kBadTileSize  (TileWidth or TileLength absent, unusable or
//            0)  kNoMemoryForCell (a tile of TileWidth x TileLength x s bytes cannot be had)
//            kNoMemoryForTileOffset  kMissingTileOffset  kBadNumberOfTileOffset
//            kNoMemoryForTileByteCount  kMissingTileByteCount  kBadNumberOfTileByteCount
//   while strips (or tiles) are decoded:
//   kTooFewCodes  kPackBitsTooFewCodes  kLzwTooFewCodes  kLzwUnexpectedEndOfCode
//   kLzwBadCodeAfterClear  kLzwMissingClearCode  kLzwBadCode
//   kBadDeflateData    a damaged zlib stream, or one that ends before the strip's rows do
//   kNoMemoryForCell   a Deflate strip longer than its rows is cut in a block of its rows' bytes
//                      and 65535 more, which cannot be had
//   kUnexpectedEndOfFile
// The reader's failures are the faults from kFileNotFound to kBadDeflateData and its warnings those
// from kTooManyCodes to kDeflateTooManyCode (IsReaderFailure, IsReaderWarning).
// A request is refused when it exceeds ImageRequest::memoryLimit, which defaults to the machine's
// physical memory, or when the allocator refuses it. The sample block comes from
// UninitialisedLargeArrayAllocator (pages.hpp): allocated whole but not initialised, so its pages
// are touched only as strips are decoded, and a small file that claims a huge image fails quickly
// and small.
//
// ReadImageRows reads the same parts with the same checks, warnings and failures, but hands the
// pixels to a LabelRowsVisitor a strip (for tiled images, a row of tiles) at a time instead of
// keeping them: when pixels were asked for, one LabelRowBand per strip, from the top row down,
// each right after the warnings of its strip; the band's samples live only during the call. A
// failure in a later strip comes after the bands before it were visited, so a caller that prints
// only once the reading succeeded prints nothing for a file that fails anywhere. An exception the
// visitor throws ends the reading and reaches the caller. It still judges and reserves the whole
// image's block as ReadImageFile does (the same request, refused at the same point), but decodes
// every strip into the block's first rows, so only a strip's (or row of tiles') pages are ever
// touched and the peak memory follows the strip, not the image. Its LabelImage has every sample
// vector empty. ReadImageFile is the same reading with each strip decoded into its own rows of the
// block and nothing visited: there is one decoding path.
//
// Pixels are decoded a strip at a time straight into the sample block: a strip's packed bytes are
// decoded into the end of the strip's own part of the block and then spread in place into samples,
// so besides the image the reader holds only fixed buffers (the file's read window, the strips'
// read-ahead, the LZW code table), the two strip (or tile) tables, and buffers of one strip or tile
// at a time: a tile's own block of samples (of its rows inside the image only, for a tile larger
// than the image and 16 MiB), whose inside part is copied into the image, and a
// Deflate strip's raw bytes (with, where it inflates past its rows, a block of its rows' bytes and
// 65535 more).
//
// One call reads one file from opening to closing; all state belongs to that call.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/error.hpp"
#include "core/pages.hpp"

namespace shapemeasure {

// Whether the fault is one of the reader's failures, or one of its warnings.
constexpr bool IsReaderFailure(Fault fault) {
  return fault >= Fault::kFileNotFound && fault <= Fault::kBadDeflateData;
}
constexpr bool IsReaderWarning(Fault fault) {
  return fault >= Fault::kTooManyCodes && fault <= Fault::kDeflateTooManyCode;
}

template <class Sample>
using SampleBlock = ScratchVector<Sample>;

struct LabelImage {
  using Samples = SampleBlock<std::uint16_t>;

  std::int32_t width = 0;
  std::int32_t height = 0;
  int bitsPerSample = 0;
  std::optional<std::string> description;  // filled only when requested and present
  // Row-major: height rows of width samples; empty unless pixels of 1 to 16 bits were read.
  Samples samples;
  // The same for 32- and 64-bit samples; only the one of the image's bitsPerSample is filled.
  SampleBlock<std::uint32_t> samples32;
  SampleBlock<std::uint64_t> samples64;
  // One row of width samples of `samples`; row is below height, and pixels of 1 to 16 bits were
  // read.
  std::span<const std::uint16_t> Row(std::int32_t row) const;
};

// Rows first to first + height - 1 of an image of imageHeight rows, as ReadImageRows hands them
// over: height, width, bitsPerSample and Row(i) (the image's row first + i), the shape that
// LabelImage itself has for 16-bit samples.
template <class Sample>
struct LabelRowBand {
  std::int32_t first = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;  // rows in the band
  int bitsPerSample = 0;
  std::int32_t imageHeight = 0;
  const Sample* samples = nullptr;
  std::span<const Sample> Row(std::int32_t row) const {
    const auto columns = static_cast<std::size_t>(width);
    return {samples + static_cast<std::size_t>(row) * columns, columns};
  }
};

// Calls visit with the image's rows in their own sample type, whose result it returns: the image
// itself for 1 to 16 bits, all its rows as one LabelRowBand<std::uint32_t> or <std::uint64_t> for
// 32 or 64 bits. A measurement written once as a template over the image type so runs on every
// width.
template <class Visitor>
decltype(auto) VisitLabelRows(const LabelImage& image, Visitor&& visit) {
  const auto whole = [&image](const auto& samples) {
    using Sample = typename std::remove_cvref_t<decltype(samples)>::value_type;
    return LabelRowBand<Sample>{
        0, image.width, image.height, image.bitsPerSample, image.height, samples.data()};
  };
  if (image.bitsPerSample == 32) return visit(whole(image.samples32));
  if (image.bitsPerSample == 64) return visit(whole(image.samples64));
  return visit(image);
}

// Receives the bands of ReadImageRows in the image's own sample type: 16 bits for 1 to 16, then
// 32 or 64.
class LabelRowsVisitor {
 public:
  virtual void Visit(const LabelRowBand<std::uint16_t>& rows) = 0;
  virtual void Visit(const LabelRowBand<std::uint32_t>& rows) = 0;
  virtual void Visit(const LabelRowBand<std::uint64_t>& rows) = 0;

 protected:
  ~LabelRowsVisitor() = default;
};

// A callable taking a band of any of the three sample types, as a LabelRowsVisitor.
template <class Callable>
class LabelRowsVisitorOf final : public LabelRowsVisitor {
 public:
  explicit LabelRowsVisitorOf(Callable& visit) : visit_(visit) {}
  void Visit(const LabelRowBand<std::uint16_t>& rows) override { visit_(rows); }
  void Visit(const LabelRowBand<std::uint32_t>& rows) override { visit_(rows); }
  void Visit(const LabelRowBand<std::uint64_t>& rows) override { visit_(rows); }

 private:
  Callable& visit_;
};

// What the caller asks for; a part not asked for skips the work only it needs.
struct ImageRequest {
  bool size = false;  // width and height
  bool bitsPerSample = false;
  bool pixels = false;  // the samples (implies what the reading needs)
  bool description = false;
  // The largest single request in bytes that the reader makes; 0 means the machine's physical
  // memory.
  std::uint64_t memoryLimit = 0;
};

// Receives each warning as its complete standard-error text ("<path> : <text> (warning).\n"), at
// the moment it arises.
using WarningSink = std::function<void(std::string_view)>;
void WriteWarningToStandardError(std::string_view text);  // the default sink

Result<LabelImage> ReadImageFile(const std::string& path, const ImageRequest& request,
                                 const WarningSink& warn = WriteWarningToStandardError);

// The pixels, when asked for, go to visit a band at a time (see above) instead of into the image.
Result<LabelImage> ReadImageRows(const std::string& path, const ImageRequest& request,
                                 LabelRowsVisitor& visit,
                                 const WarningSink& warn = WriteWarningToStandardError);

template <class Visit>
requires(std::invocable<Visit&, const LabelRowBand<std::uint16_t>&>&&
             std::invocable<Visit&, const LabelRowBand<std::uint32_t>&>&&
                 std::invocable<Visit&, const LabelRowBand<std::uint64_t>&>)
    Result<LabelImage> ReadImageRows(const std::string& path, const ImageRequest& request,
                                     Visit&& visit,
                                     const WarningSink& warn = WriteWarningToStandardError) {
  LabelRowsVisitorOf<std::remove_reference_t<Visit>> visitor(visit);
  return ReadImageRows(path, request, visitor, warn);
}

}  // namespace shapemeasure
