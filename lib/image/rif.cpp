#include "image/rif.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "image/rif_decode.hpp"
#include "image/rif_file.hpp"

namespace shapemeasure {

namespace rif {
namespace {

enum Tag : std::uint16_t {
  kImageWidth = 256,
  kImageLength = 257,
  kBitsPerSample = 258,
  kCompression = 259,
  kPhotometric = 262,
  kFillOrder = 266,
  kImageDescription = 270,
  kStripOffsets = 273,
  kSamplesPerPixel = 277,
  kRowsPerStrip = 278,
  kStripByteCounts = 279,
  kPlanarConfiguration = 284,
  kPredictor = 317,
  kTileWidth = 322,
  kTileLength = 323,
  kTileOffsets = 324,
  kTileByteCounts = 325,
  kSampleFormat = 339,
};

enum FieldType : std::uint32_t { kAscii = 2, kShort = 3, kLong = 4 };
// BigTIFF's own: 8-byte unsigned and signed integers and directory offsets.
enum BigFieldType : std::uint32_t { kLong8 = 16, kSignedLong8 = 17, kIfd8 = 18 };

// The field types a single-valued tag is taken from; any other type means its default.
enum class Single { kShort, kShortOrLong };

// A strip or tile table: its tag and the three ways it can fail.
struct StripTable {
  Tag tag;
  Fault noMemory;
  Fault missing;
  Fault badNumber;
};

constexpr StripTable kOffsetTable{kStripOffsets, Fault::kNoMemoryForStripOffset,
                                  Fault::kMissingStripOffset, Fault::kBadNumberOfStripOffset};
constexpr StripTable kByteCountTable{kStripByteCounts, Fault::kNoMemoryForStripByteCount,
                                     Fault::kMissingStripByteCount,
                                     Fault::kBadNumberOfStripByteCount};
constexpr StripTable kTileOffsetTable{kTileOffsets, Fault::kNoMemoryForTileOffset,
                                      Fault::kMissingTileOffset, Fault::kBadNumberOfTileOffset};
constexpr StripTable kTileByteCountTable{kTileByteCounts, Fault::kNoMemoryForTileByteCount,
                                         Fault::kMissingTileByteCount,
                                         Fault::kBadNumberOfTileByteCount};

template <std::uint32_t... kValues>
constexpr bool OneOf(std::uint32_t value) {
  return ((value == kValues) || ...);
}
constexpr bool NotZero(std::uint32_t value) { return value != 0; }

// A tag that the pixels need and only checks: a single value of the given types, the default in
// its place otherwise, refused with the fault unless accepted.
struct PixelField {
  Tag tag;
  Single types;
  std::uint32_t fallback;
  bool (*accepts)(std::uint32_t);
  Fault fault;
};

// Above every height: an absent RowsPerStrip makes the whole image one strip.
constexpr std::uint32_t kOneStrip = std::numeric_limits<std::uint32_t>::max();

// Checked in this order, which decides the message when several fail. The photometric
// interpretation is only checked: samples are delivered as stored, whatever it says.
enum PixelFieldIndex {
  kCompressionField,
  kPhotometricField,
  kFillOrderField,
  kSamplesPerPixelField,
  kRowsPerStripField,
  kPlanarField,
  kPredictorField,
  kPixelFieldCount
};
constexpr PixelField kPixelFields[kPixelFieldCount] = {
    {kCompression, Single::kShort, 1, OneOf<1, 5, 8, 32773, 32946>, Fault::kUnknownCompression},
    {kPhotometric, Single::kShort, 65535, OneOf<0, 1, 3, 4>, Fault::kBadPhotometric},
    {kFillOrder, Single::kShort, 1, OneOf<1, 2>, Fault::kUnknownFillOrder},
    {kSamplesPerPixel, Single::kShort, 1, OneOf<1>, Fault::kBadSamplesPerPixel},
    {kRowsPerStrip, Single::kShortOrLong, kOneStrip, NotZero, Fault::kBadRowsPerStrip},
    {kPlanarConfiguration, Single::kShort, 1, OneOf<1>, Fault::kBadPlanarConfiguration},
    {kPredictor, Single::kShort, 1, OneOf<1, 2>, Fault::kUnknownPredictor},
};
// The rows whose values are used, where the reading expects them.
static_assert(kPixelFields[kCompressionField].tag == kCompression &&
              kPixelFields[kFillOrderField].tag == kFillOrder &&
              kPixelFields[kRowsPerStripField].tag == kRowsPerStrip &&
              kPixelFields[kPredictorField].tag == kPredictor);

// The decoder of an accepted Compression value.
StripCompression CompressionOf(std::uint32_t value) {
  switch (value) {
    case 1:
      return StripCompression::kNone;
    case 5:
      return StripCompression::kLzw;
    case 8:
    case 32946:
      return StripCompression::kDeflate;
    default:
      return StripCompression::kPackBits;  // 32773
  }
}

// Strip tables and descriptions grow as their values are really read, from this many on, so that a
// count the file cannot back costs nothing up front.
constexpr std::size_t kInitialReserve = 1 << 12;

std::uint64_t PhysicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

// A strip or tile table as read: 4-byte values from a TIFF file, 8-byte ones from a BigTIFF file,
// so that each file's table costs what its memory check judged.
class OffsetTable {
 public:
  std::uint64_t operator[](std::size_t i) const { return wide_.empty() ? narrow_[i] : wide_[i]; }

 private:
  friend class Reading;
  std::vector<std::uint32_t> narrow_;
  std::vector<std::uint64_t> wide_;
};

// How the decoded bytes of a strip become samples.
struct Layout {
  std::uint32_t width;
  unsigned bits;   // 1 to 16, 32 or 64
  bool swapBytes;  // 16-, 32- or 64-bit samples stored in the byte order the machine does not use
  bool predictor;  // horizontal differencing

  // A row takes exactly its packed size in decoded bytes; any bits after its last sample are
  // dropped.
  std::uint64_t RowBytes() const { return (std::uint64_t{width} * bits + 7) / 8; }
};

// Turns a strip's decoded bytes into its rows of samples, in place: the bytes occupy the end of the
// strip's sample block, and every sample is written only after all bytes it covers were read, so no
// write lands on a byte still to be read. (Sample k of a row of b-bit samples needs the row's first
// ceil((k + 1) b / 8) bytes; the packed rows are no longer than the rows of samples, so the gap
// between what is written and what is still to be read never closes.)
void Spread(const Layout& layout, std::uint32_t rows, const std::uint8_t* bytes,
            std::uint16_t* samples) {
  assert(layout.bits <= 16);
  const std::uint64_t count = std::uint64_t{rows} * layout.width;
  const std::uint32_t mask = (1u << layout.bits) - 1;
  if (layout.bits == 16) {
    // The bytes are the samples already, in the file's byte order.
    if (layout.swapBytes)
      for (std::uint64_t k = 0; k < count; ++k)
        samples[k] = static_cast<std::uint16_t>((samples[k] << 8) | (samples[k] >> 8));
  } else if (layout.bits == 8) {
    // Bytes and samples overlap, so each block of bytes is set aside before it is widened; block
    // k's samples end no later than block k + 1's bytes begin.
    constexpr std::size_t kBlock = 4096;
    std::uint8_t block[kBlock];
    for (std::uint64_t done = 0; done < count;) {
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count - done, kBlock));
      std::memcpy(block, bytes + done, n);
      for (std::size_t k = 0; k < n; ++k) samples[done + k] = block[k];
      done += n;
    }
  } else {
    // Samples are taken most significant bit first, each row starting on a byte boundary.
    const std::uint64_t rowBytes = layout.RowBytes();
    for (std::uint32_t row = 0; row < rows; ++row) {
      const std::uint8_t* in = bytes + row * rowBytes;
      std::uint16_t* const out = samples + std::uint64_t{row} * layout.width;
      std::uint32_t pending = 0;  // unconsumed bits at the low end
      unsigned pendingBits = 0;
      for (std::uint32_t k = 0; k < layout.width; ++k) {
        while (pendingBits < layout.bits) {
          pending = (pending << 8) | *in++;
          pendingBits += 8;
        }
        pendingBits -= layout.bits;
        out[k] = static_cast<std::uint16_t>((pending >> pendingBits) & mask);
      }
    }
  }
  if (layout.predictor) {
    for (std::uint32_t row = 0; row < rows; ++row) {
      std::uint16_t* const out = samples + std::uint64_t{row} * layout.width;
      std::uint32_t left = out[0];
      for (std::uint32_t k = 1; k < layout.width; ++k) {
        left = (left + out[k]) & mask;
        out[k] = static_cast<std::uint16_t>(left);
      }
    }
  }
}

// The same for 32- and 64-bit samples, which fill their bytes exactly: only the byte order and the
// differencing remain, the sums wrapping around at the sample's width.
template <class Sample>
void Spread(const Layout& layout, std::uint32_t rows, Sample* samples) {
  const std::uint64_t count = std::uint64_t{rows} * layout.width;
  if (layout.swapBytes)
    for (std::uint64_t k = 0; k < count; ++k) {
      if constexpr (sizeof(Sample) == 4)
        samples[k] = __builtin_bswap32(samples[k]);
      else
        samples[k] = __builtin_bswap64(samples[k]);
    }
  if (layout.predictor) {
    for (std::uint32_t row = 0; row < rows; ++row) {
      Sample* const out = samples + std::uint64_t{row} * layout.width;
      for (std::uint32_t k = 1; k < layout.width; ++k)
        out[k] = static_cast<Sample>(out[k - 1] + out[k]);
    }
  }
}

// One call of ReadImageFile or ReadImageRows: the open file, its byte order and the messages of
// this path. Tags are looked up in the file each time they are needed; nothing of the directory is
// kept.
class Reading {
 public:
  // With a visitor the pixels go to it a strip at a time, without it they are kept in the image.
  Reading(const std::string& path, const ImageRequest& request, const WarningSink& warn,
          LabelRowsVisitor* visit)
      : messages_(path, warn),
        request_(request),
        visit_(visit),
        memoryLimit_(request.memoryLimit != 0 ? request.memoryLimit : PhysicalMemory()) {}

  Result<LabelImage> Run();

 private:
  Failure Fatal(Fault fault) const { return messages_.Fatal(fault); }

  Result<std::uint32_t> GetChar();
  Result<std::uint32_t> Get2();
  Result<std::uint32_t> Get4();
  Result<std::uint64_t> Get8();
  // An offset or a count: 4 bytes in a TIFF file, 8 in a BigTIFF file.
  Result<std::uint64_t> GetWord();

  Status ReadHeader();
  Result<std::uint32_t> GetIFD(std::uint16_t tag);
  Result<std::uint64_t> GetInteger(std::uint32_t type);
  Result<std::uint32_t> GetSingle(std::uint16_t tag, Single types, std::uint32_t fallback);
  Result<OffsetTable> GetStrip(const StripTable& table, std::uint64_t count);

  Status ReadSize(LabelImage& image);
  Status ReadBitsPerSample(LabelImage& image);
  Status ReadDescription(LabelImage& image);
  Status ReadPixels(LabelImage& image);
  // Sizes a block of samples whose count was judged against the limit; the allocator's refusal is
  // the image's memory message.
  template <class Sample>
  Status SizeBlock(SampleBlock<Sample>& block, std::uint64_t count);
  template <class Sample>
  Status ReadSamples(SampleBlock<Sample>& kept, std::uint32_t height,
                     const std::array<std::uint32_t, kPixelFieldCount>& fields,
                     const Layout& layout);
  template <class Sample>
  Status ReadStrips(SampleBlock<Sample>& samples, std::uint32_t height, const Layout& layout,
                    std::uint32_t rowsPerStrip, StripDecoder& decoder);
  template <class Sample>
  Status ReadTiles(SampleBlock<Sample>& samples, std::uint32_t height, const Layout& imageLayout,
                   std::uint32_t tileWidth, std::uint32_t tileLength, StripDecoder& decoder);
  // Where the strip (or row of tiles) whose top row is `first` is decoded: its own rows of the
  // block when the image is kept, the block's first rows when it is visited.
  template <class Sample>
  Sample* BandOf(SampleBlock<Sample>& samples, std::uint64_t first, std::uint32_t width) const {
    return samples.data() + (visit_ == nullptr ? first * width : 0);
  }
  // Hands rows first to first + rows - 1 of an image of `height` rows to the visitor, if any.
  template <class Sample>
  void Deliver(const Layout& image, std::uint32_t height, std::uint64_t first, std::uint32_t rows,
               const Sample* band);
  template <class Sample>
  Status DecodeInPlace(StripDecoder& decoder, std::uint64_t offset, std::uint64_t byteCount,
                       const Layout& layout, std::uint32_t rows, Sample* samples);

  ReaderMessages messages_;
  const ImageRequest& request_;
  LabelRowsVisitor* const visit_;
  const std::uint64_t memoryLimit_;
  ByteFile file_;
  bool littleEndian_ = true;
  bool bigTiff_ = false;
  std::uint64_t directory_ = 0;  // offset of the first image file directory
};

Result<std::uint32_t> Reading::GetChar() {
  const int c = file_.Next();
  if (c < 0) return Fatal(Fault::kUnexpectedEndOfFile);
  return static_cast<std::uint32_t>(c);
}

Result<std::uint32_t> Reading::Get2() {
  auto first = GetChar();
  if (!first) return first;
  auto second = GetChar();
  if (!second) return second;
  return littleEndian_ ? first.value() + 256 * second.value()
                       : 256 * first.value() + second.value();
}

Result<std::uint32_t> Reading::Get4() {
  auto first = Get2();
  if (!first) return first;
  auto second = Get2();
  if (!second) return second;
  return littleEndian_ ? 65536 * second.value() + first.value()
                       : 65536 * first.value() + second.value();
}

Result<std::uint64_t> Reading::Get8() {
  auto first = Get4();
  if (!first) return first.failure();
  auto second = Get4();
  if (!second) return second.failure();
  const std::uint64_t low = littleEndian_ ? first.value() : second.value();
  const std::uint64_t high = littleEndian_ ? second.value() : first.value();
  return (high << 32) | low;
}

Result<std::uint64_t> Reading::GetWord() {
  if (bigTiff_) return Get8();
  auto word = Get4();
  if (!word) return word.failure();
  return std::uint64_t{word.value()};
}

Status Reading::ReadHeader() {
  auto mark = GetChar();
  if (!mark) return mark.failure();
  if (mark.value() != 'I' && mark.value() != 'M') return Fatal(Fault::kBadMagicNumber);
  littleEndian_ = mark.value() == 'I';
  auto second = GetChar();
  if (!second) return second.failure();
  if (second.value() != mark.value()) return Fatal(Fault::kBadMagicNumber);
  auto magic = Get2();
  if (!magic) return magic.failure();
  // BigTIFF: 43, then the size of its offsets, 8, and a reserved 0.
  if (magic.value() == 43) {
    bigTiff_ = true;
    auto offsetSize = Get2();
    if (!offsetSize) return offsetSize.failure();
    auto reserved = Get2();
    if (!reserved) return reserved.failure();
    if (offsetSize.value() != 8 || reserved.value() != 0) return Fatal(Fault::kBadMagicNumber);
  } else if (magic.value() != 42) {
    return Fatal(Fault::kBadMagicNumber);
  }
  auto offset = GetWord();
  if (!offset) return offset.failure();
  if (offset.value() == 0) return Fatal(Fault::kNoImageFileDirectory);
  directory_ = offset.value();
  return {};
}

// The field type of the first entry with the tag, or 0; after a hit the file stands at the entry's
// count. Entries need not be sorted, so the scan always starts at the first.
Result<std::uint32_t> Reading::GetIFD(std::uint16_t tag) {
  file_.Seek(directory_);
  std::uint64_t entries = 0;
  if (bigTiff_) {
    auto count = Get8();
    if (!count) return count.failure();
    entries = count.value();
  } else {
    auto count = Get2();
    if (!count) return count;
    entries = count.value();
  }
  for (std::uint64_t i = 0; i < entries; ++i) {
    auto entryTag = Get2();
    if (!entryTag) return entryTag;
    if (entryTag.value() == tag) return Get2();
    file_.Skip(bigTiff_ ? 18 : 10);
  }
  return 0u;
}

// Whether a table or a single value may be stored in the type: SHORT or LONG, and in a BigTIFF file
// the 8-byte integers too.
bool IsInteger(std::uint32_t type, bool bigTiff) {
  return type == kShort || type == kLong ||
         (bigTiff && (type == kLong8 || type == kSignedLong8 || type == kIfd8));
}

// An integer entry's value of the given type, where the file stands.
Result<std::uint64_t> Reading::GetInteger(std::uint32_t type) {
  if (type == kShort || type == kLong) {
    auto value = type == kShort ? Get2() : Get4();
    if (!value) return value.failure();
    return std::uint64_t{value.value()};
  }
  return Get8();
}

Result<std::uint32_t> Reading::GetSingle(std::uint16_t tag, Single types, std::uint32_t fallback) {
  auto type = GetIFD(tag);
  if (!type) return type;
  const bool taken = type.value() == kShort ||
                     (types == Single::kShortOrLong && IsInteger(type.value(), bigTiff_));
  if (!taken) return fallback;
  auto count = GetWord();
  if (!count) return count.failure();
  if (count.value() != 1) return fallback;
  auto value = GetInteger(type.value());
  if (!value) return value.failure();
  // An 8-byte value beyond 32 bits is too large for every tag read this way, as 2^32 - 1 is.
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(value.value(), std::numeric_limits<std::uint32_t>::max()));
}

Result<OffsetTable> Reading::GetStrip(const StripTable& table, std::uint64_t count) {
  // The whole table is the request, judged before the tag is looked up.
  const std::uint64_t valueSize = bigTiff_ ? 8 : 4;
  if (count * valueSize > memoryLimit_) return Fatal(table.noMemory);
  OffsetTable values;
  try {
    if (bigTiff_)
      values.wide_.reserve(std::min<std::uint64_t>(count, kInitialReserve));
    else
      values.narrow_.reserve(std::min<std::uint64_t>(count, kInitialReserve));
  } catch (const std::bad_alloc&) {
    return Fatal(table.noMemory);
  }

  auto type = GetIFD(table.tag);
  if (!type) return type.failure();
  if (!IsInteger(type.value(), bigTiff_)) return Fatal(table.missing);
  auto stored = GetWord();
  if (!stored) return stored.failure();
  if (stored.value() != count) return Fatal(table.badNumber);
  // Values that fit in the entry's value field (4 bytes, 8 in BigTIFF) are stored there, where the
  // file already stands.
  const std::uint64_t storedSize = type.value() == kShort ? 2 : type.value() == kLong ? 4 : 8;
  if (count * storedSize > valueSize) {
    auto offset = GetWord();
    if (!offset) return offset.failure();
    file_.Seek(offset.value());
  }
  try {
    for (std::uint64_t i = 0; i < count; ++i) {
      auto value = GetInteger(type.value());
      if (!value) return value.failure();
      if (bigTiff_)
        values.wide_.push_back(value.value());
      else
        values.narrow_.push_back(static_cast<std::uint32_t>(value.value()));
    }
  } catch (const std::bad_alloc&) {
    return Fatal(table.noMemory);
  }
  return values;
}

Status Reading::ReadSize(LabelImage& image) {
  auto width = GetSingle(kImageWidth, Single::kShortOrLong, 0);
  if (!width) return width.failure();
  if (width.value() == 0) return Fatal(Fault::kMissingImageSize);
  auto height = GetSingle(kImageLength, Single::kShortOrLong, 0);
  if (!height) return height.failure();
  if (height.value() == 0) return Fatal(Fault::kMissingImageSize);
  constexpr std::uint32_t kLargest = std::numeric_limits<std::int32_t>::max();
  if (width.value() > kLargest || height.value() > kLargest)
    return Fatal(Fault::kTooLargeImageSize);
  image.width = static_cast<std::int32_t>(width.value());
  image.height = static_cast<std::int32_t>(height.value());
  return {};
}

Status Reading::ReadBitsPerSample(LabelImage& image) {
  auto bits = GetSingle(kBitsPerSample, Single::kShort, 1);
  if (!bits) return bits.failure();
  const bool wide = bits.value() == 32 || bits.value() == 64;
  if (bits.value() == 0 || (bits.value() > 16 && !wide)) return Fatal(Fault::kBadBitsPerSample);
  if (wide) {
    // Signed samples are taken as their bit pattern: a label is a name, not a quantity.
    auto format = GetSingle(kSampleFormat, Single::kShort, 1);
    if (!format) return format.failure();
    if (format.value() == 3) return Fatal(Fault::kFloatingPointSamples);
    if (format.value() != 1 && format.value() != 2) return Fatal(Fault::kUnknownSampleFormat);
  }
  image.bitsPerSample = static_cast<int>(bits.value());
  return {};
}

Status Reading::ReadDescription(LabelImage& image) {
  auto type = GetIFD(kImageDescription);
  if (!type) return type.failure();
  if (type.value() != kAscii) return {};
  auto count = GetWord();
  if (!count) return count.failure();
  const std::uint64_t n = count.value();
  if (n > (bigTiff_ ? 8u : 4u)) {
    auto offset = GetWord();
    if (!offset) return offset.failure();
    file_.Seek(offset.value());
  }
  // The request includes the terminating byte that a text of n bytes needs.
  if (n >= memoryLimit_) return Fatal(Fault::kNoMemoryForDescription);
  std::string text;
  try {
    text.reserve(std::min<std::size_t>(n, kInitialReserve));
    // Read as stored: the fill order applies to strip data only.
    for (std::uint64_t i = 0; i < n; ++i) {
      const int c = file_.Next();
      if (c < 0) return Fatal(Fault::kMissingDescription);
      text.push_back(static_cast<char>(c));
    }
  } catch (const std::bad_alloc&) {
    return Fatal(Fault::kNoMemoryForDescription);
  }
  image.description = std::move(text);
  return {};
}

Status Reading::ReadPixels(LabelImage& image) {
  std::array<std::uint32_t, kPixelFieldCount> fields;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const PixelField& field = kPixelFields[i];
    auto value = GetSingle(field.tag, field.types, field.fallback);
    if (!value) return value.failure();
    if (!field.accepts(value.value())) return Fatal(field.fault);
    fields[i] = value.value();
  }
  const auto height = static_cast<std::uint32_t>(image.height);
  const Layout layout{
      .width = static_cast<std::uint32_t>(image.width),
      .bits = static_cast<unsigned>(image.bitsPerSample),
      .swapBytes = (!littleEndian_) != (std::endian::native == std::endian::big),
      .predictor = fields[kPredictorField] == 2,
  };
  if (layout.bits == 32) return ReadSamples(image.samples32, height, fields, layout);
  if (layout.bits == 64) return ReadSamples(image.samples64, height, fields, layout);
  return ReadSamples(image.samples, height, fields, layout);
}

template <class Sample>
Status Reading::SizeBlock(SampleBlock<Sample>& block, std::uint64_t count) {
  try {
    block.resize(count);
  } catch (const std::bad_alloc&) {
    return Fatal(Fault::kNoMemoryForCell);
  } catch (const std::length_error&) {
    return Fatal(Fault::kNoMemoryForCell);
  }
  return {};
}

template <class Sample>
Status Reading::ReadSamples(SampleBlock<Sample>& kept, std::uint32_t height,
                            const std::array<std::uint32_t, kPixelFieldCount>& fields,
                            const Layout& layout) {
  // A visited image is reserved whole all the same, so that every file meets the same requests in
  // the same order, but only its first strip's rows are ever written; it goes with this call.
  SampleBlock<Sample> visited;
  SampleBlock<Sample>& samples = visit_ == nullptr ? kept : visited;
  // The image is one request, its row pointers included, judged whole before anything is taken.
  // Width and height are below 2^31, so the count stays below 2^62; it is judged against what the
  // limit leaves beside the row pointers, divided by the sample's size, so that no product of
  // 8-byte samples can wrap. The block is not initialised: its pages are touched as strips are
  // decoded, so a claimed size the file cannot back costs little.
  const std::uint64_t sampleCount = std::uint64_t{height} * layout.width;
  const std::uint64_t rowPointers = std::uint64_t{height} * 8;
  if (rowPointers > memoryLimit_ || sampleCount > (memoryLimit_ - rowPointers) / sizeof(Sample))
    return Fatal(Fault::kNoMemoryForCell);
  if (Status sized = SizeBlock(samples, sampleCount); !sized) return sized.failure();

  // Tiles are read only where strips cannot be: a directory whose StripOffsets is unusable and that
  // has a TileWidth entry. They are looked at after the image's memory check, which a file of
  // strips meets first too. Every file with usable strips is read as before, and a failed lookup
  // here leaves its message to the strip tables' checks.
  std::uint32_t tileWidth = 0, tileLength = 0;
  bool tiled = false;
  if (auto strips = GetIFD(kStripOffsets); strips && !IsInteger(strips.value(), bigTiff_)) {
    auto tiles = GetIFD(kTileWidth);
    tiled = tiles && tiles.value() != 0;
  }
  if (tiled) {
    auto across = GetSingle(kTileWidth, Single::kShortOrLong, 0);
    if (!across) return across.failure();
    auto down = GetSingle(kTileLength, Single::kShortOrLong, 0);
    if (!down) return down.failure();
    if (across.value() == 0 || down.value() == 0) return Fatal(Fault::kBadTileSize);
    tileWidth = across.value();
    tileLength = down.value();
  }

  StripDecoder decoder(file_, messages_, CompressionOf(fields[kCompressionField]),
                       fields[kFillOrderField] == 2, memoryLimit_);
  if (tiled) return ReadTiles(samples, height, layout, tileWidth, tileLength, decoder);
  return ReadStrips(samples, height, layout, std::min(fields[kRowsPerStripField], height), decoder);
}

// Decodes a strip's or tile's bytes into the end of the samples it fills (its part of the image's
// block, or the tile's own block) and spreads them there.
template <class Sample>
Status Reading::DecodeInPlace(StripDecoder& decoder, std::uint64_t offset, std::uint64_t byteCount,
                              const Layout& layout, std::uint32_t rows, Sample* samples) {
  const std::uint64_t packed = rows * layout.RowBytes();
  // The packed bytes end where the strip's samples end; spreading them in place never overtakes a
  // byte not yet read.
  std::uint8_t* const bytes = reinterpret_cast<std::uint8_t*>(samples) +
                              (std::uint64_t{rows} * layout.width * sizeof(Sample) - packed);
  decoder.Start(offset, byteCount);
  if (Status decoded = decoder.Decode({bytes, packed}); !decoded) return decoded.failure();
  if (Status finished = decoder.Finish(); !finished) return finished.failure();
  if constexpr (sizeof(Sample) == 2)
    Spread(layout, rows, bytes, samples);
  else
    Spread(layout, rows, samples);
  return {};
}

template <class Sample>
Status Reading::ReadStrips(SampleBlock<Sample>& samples, std::uint32_t height, const Layout& layout,
                           std::uint32_t rowsPerStrip, StripDecoder& decoder) {
  const std::uint64_t strips = (std::uint64_t{height} + rowsPerStrip - 1) / rowsPerStrip;
  auto offsets = GetStrip(kOffsetTable, strips);
  if (!offsets) return offsets.failure();
  auto byteCounts = GetStrip(kByteCountTable, strips);
  if (!byteCounts) return byteCounts.failure();

  std::uint64_t strip = 0;
  for (std::uint64_t first = 0; first < height; first += rowsPerStrip, ++strip) {
    const auto rows =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(rowsPerStrip, height - first));
    Sample* const band = BandOf(samples, first, layout.width);
    if (Status read = DecodeInPlace(decoder, offsets.value()[strip], byteCounts.value()[strip],
                                    layout, rows, band);
        !read)
      return read.failure();
    Deliver(layout, height, first, rows, band);
  }
  return {};
}

// A tile whose decoded block fits in this, or in the image's own, is decoded whole.
constexpr std::uint64_t kWholeTileBytes = std::uint64_t{16} << 20;

// Each tile is decoded whole, edge tiles with their padding, into a block of its own, and the part
// that lies inside the image is copied into place. A tile larger than both the image and
// kWholeTileBytes is decoded only down to the image's last row, as a strip of those rows would be
// (its stream checked and cut as a strip's), so a tile bomb costs no more than those rows.
template <class Sample>
Status Reading::ReadTiles(SampleBlock<Sample>& samples, std::uint32_t height,
                          const Layout& imageLayout, std::uint32_t tileWidth,
                          std::uint32_t tileLength, StripDecoder& decoder) {
  const std::uint32_t width = imageLayout.width;
  // The tile's block is a request of its own: a tile may be larger than the image. Both sides are
  // below 2^32, so their product stays below 2^64; it is judged before it is multiplied by the
  // sample's size.
  const std::uint64_t tileSamples = std::uint64_t{tileWidth} * tileLength;
  if (tileSamples > memoryLimit_ / sizeof(Sample)) return Fatal(Fault::kNoMemoryForCell);
  const std::uint64_t tileBytes = tileSamples * sizeof(Sample);
  const bool whole =
      tileBytes <= std::max<std::uint64_t>(samples.size() * sizeof(Sample), kWholeTileBytes);
  // Decoded tile rows: every row of a whole tile, else no more than the image has.
  const std::uint32_t tileRows = whole ? tileLength : std::min(tileLength, height);
  SampleBlock<Sample> tile;
  if (Status sized = SizeBlock(tile, std::uint64_t{tileWidth} * tileRows); !sized)
    return sized.failure();

  // Every tile holds at least one sample of the image, so the count stays below the image's
  // samples, which were found to fit.
  const std::uint64_t across = (std::uint64_t{width} + tileWidth - 1) / tileWidth;
  const std::uint64_t down = (std::uint64_t{height} + tileLength - 1) / tileLength;
  auto offsets = GetStrip(kTileOffsetTable, across * down);
  if (!offsets) return offsets.failure();
  auto byteCounts = GetStrip(kTileByteCountTable, across * down);
  if (!byteCounts) return byteCounts.failure();

  Layout layout = imageLayout;
  layout.width = tileWidth;
  std::uint64_t index = 0;
  for (std::uint64_t top = 0; top < height; top += tileLength) {
    const std::uint64_t rows = std::min<std::uint64_t>(tileLength, height - top);
    Sample* const band = BandOf(samples, top, width);
    for (std::uint64_t left = 0; left < width; left += tileWidth, ++index) {
      if (Status read =
              DecodeInPlace(decoder, offsets.value()[index], byteCounts.value()[index], layout,
                            whole ? tileLength : static_cast<std::uint32_t>(rows), tile.data());
          !read)
        return read.failure();
      const std::uint64_t columns = std::min<std::uint64_t>(tileWidth, width - left);
      for (std::uint64_t row = 0; row < rows; ++row)
        std::memcpy(band + row * width + left, tile.data() + row * tileWidth,
                    columns * sizeof(Sample));
    }
    Deliver(imageLayout, height, top, static_cast<std::uint32_t>(rows), band);
  }
  return {};
}

template <class Sample>
void Reading::Deliver(const Layout& image, std::uint32_t height, std::uint64_t first,
                      std::uint32_t rows, const Sample* band) {
  if (visit_ == nullptr) return;
  // Rows and width are below 2^31, as the image's are.
  visit_->Visit(LabelRowBand<Sample>{
      .first = static_cast<std::int32_t>(first),
      .width = static_cast<std::int32_t>(image.width),
      .height = static_cast<std::int32_t>(rows),
      .bitsPerSample = static_cast<int>(image.bits),
      .imageHeight = static_cast<std::int32_t>(height),
      .samples = band,
  });
}

Result<LabelImage> Reading::Run() {
  if (!file_.Open(messages_.Path())) return Fatal(Fault::kFileNotFound);
  if (Status header = ReadHeader(); !header) return header.failure();

  LabelImage image;
  if (request_.size || request_.pixels) {
    if (Status size = ReadSize(image); !size) return size.failure();
  }
  if (request_.bitsPerSample || request_.pixels) {
    if (Status bits = ReadBitsPerSample(image); !bits) return bits.failure();
  }
  if (request_.description) {
    if (Status description = ReadDescription(image); !description) return description.failure();
  }
  if (request_.pixels) {
    if (Status pixels = ReadPixels(image); !pixels) return pixels.failure();
  }
  return image;
}

}  // namespace
}  // namespace rif

std::span<const std::uint16_t> LabelImage::Row(std::int32_t row) const {
  const auto columns = static_cast<std::size_t>(width);
  return std::span<const std::uint16_t>(samples).subspan(static_cast<std::size_t>(row) * columns,
                                                         columns);
}

void WriteWarningToStandardError(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
}

Result<LabelImage> ReadImageFile(const std::string& path, const ImageRequest& request,
                                 const WarningSink& warn) {
  rif::Reading reading(path, request, warn, nullptr);
  return reading.Run();
}

Result<LabelImage> ReadImageRows(const std::string& path, const ImageRequest& request,
                                 LabelRowsVisitor& visit, const WarningSink& warn) {
  rif::Reading reading(path, request, warn, &visit);
  return reading.Run();
}

}  // namespace shapemeasure
