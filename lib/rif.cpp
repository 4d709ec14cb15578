#include "rif.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "rif_decode.hpp"
#include "rif_file.hpp"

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
};

enum FieldType : std::uint32_t { kAscii = 2, kShort = 3, kLong = 4 };

// Strip tables and descriptions grow as their values are really read, from this many on, so that a
// count the file cannot back costs nothing up front.
constexpr std::size_t kInitialReserve = 1 << 12;

std::uint64_t PhysicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

// How the decoded bytes of a strip become samples.
struct Layout {
  std::uint32_t width;
  unsigned bits;           // 1 to 16
  std::uint64_t rowBytes;  // decoded bytes per row
  bool swapBytes;          // 16-bit samples stored in the byte order the machine does not use
  bool predictor;          // horizontal differencing
};

// Turns a strip's decoded bytes into its rows of samples, in place: the bytes occupy the end of the
// strip's sample block, and every sample is written only after all bytes it covers were read, so no
// write lands on a byte still to be read. (Sample k of a row of b-bit samples needs the row's first
// ceil((k + 1) b / 8) bytes; the packed rows are no longer than the rows of samples, so the gap
// between what is written and what is still to be read never closes.)
void Spread(const Layout& layout, std::uint32_t rows, const std::uint8_t* bytes,
            std::uint16_t* samples) {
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
    for (std::uint32_t row = 0; row < rows; ++row) {
      const std::uint8_t* in = bytes + row * layout.rowBytes;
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

// One call of ReadImageFile: the open file, its byte order and the messages of this path. Tags are
// looked up in the file each time they are needed; nothing of the directory is kept.
class Reading {
 public:
  Reading(const std::string& path, const ImageRequest& request, const WarningSink& warn)
      : messages_(path, warn),
        request_(request),
        memoryLimit_(request.memoryLimit != 0 ? request.memoryLimit : PhysicalMemory()) {}

  Result<LabelImage> Run();

 private:
  Failure Fatal(std::string_view text) const { return messages_.Fatal(text); }

  Result<std::uint32_t> GetChar();
  Result<std::uint32_t> Get2();
  Result<std::uint32_t> Get4();

  Status ReadHeader();
  Result<std::uint32_t> GetIFD(std::uint16_t tag);
  Result<std::uint32_t> GetIFD3(std::uint16_t tag, std::uint32_t fallback);
  Result<std::uint32_t> GetIFD4(std::uint16_t tag, std::uint32_t fallback);
  Result<std::vector<std::uint32_t>> GetStrip(std::uint16_t tag, std::uint64_t count,
                                              std::string_view label);

  Status ReadSize(LabelImage& image);
  Status ReadBitsPerSample(LabelImage& image);
  Status ReadDescription(LabelImage& image);
  Status ReadPixels(LabelImage& image);

  ReaderMessages messages_;
  const ImageRequest& request_;
  const std::uint64_t memoryLimit_;
  ByteFile file_;
  bool littleEndian_ = true;
  std::uint32_t directory_ = 0;  // offset of the first image file directory
};

Result<std::uint32_t> Reading::GetChar() {
  const int c = file_.Next();
  if (c < 0) return Fatal("unexpected end of file.");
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

Status Reading::ReadHeader() {
  auto mark = GetChar();
  if (!mark) return mark.failure();
  if (mark.value() != 'I' && mark.value() != 'M') return Fatal("bad magic number.");
  littleEndian_ = mark.value() == 'I';
  auto second = GetChar();
  if (!second) return second.failure();
  if (second.value() != mark.value()) return Fatal("bad magic number.");
  auto magic = Get2();
  if (!magic) return magic.failure();
  if (magic.value() != 42) return Fatal("bad magic number.");
  auto offset = Get4();
  if (!offset) return offset.failure();
  if (offset.value() == 0) return Fatal("no image file directory.");
  directory_ = offset.value();
  return {};
}

// The field type of the first entry with the tag, or 0; after a hit the file stands at the entry's
// count. Entries need not be sorted, so the scan always starts at the first.
Result<std::uint32_t> Reading::GetIFD(std::uint16_t tag) {
  file_.Seek(directory_);
  auto entries = Get2();
  if (!entries) return entries;
  for (std::uint32_t i = 0; i < entries.value(); ++i) {
    auto entryTag = Get2();
    if (!entryTag) return entryTag;
    if (entryTag.value() == tag) return Get2();
    file_.Skip(10);
  }
  return 0u;
}

Result<std::uint32_t> Reading::GetIFD3(std::uint16_t tag, std::uint32_t fallback) {
  auto type = GetIFD(tag);
  if (!type) return type;
  if (type.value() != kShort) return fallback;
  auto count = Get4();
  if (!count) return count;
  if (count.value() != 1) return fallback;
  return Get2();
}

Result<std::uint32_t> Reading::GetIFD4(std::uint16_t tag, std::uint32_t fallback) {
  auto type = GetIFD(tag);
  if (!type) return type;
  if (type.value() != kShort && type.value() != kLong) return fallback;
  auto count = Get4();
  if (!count) return count;
  if (count.value() != 1) return fallback;
  return type.value() == kShort ? Get2() : Get4();
}

Result<std::vector<std::uint32_t>> Reading::GetStrip(std::uint16_t tag, std::uint64_t count,
                                                     std::string_view label) {
  const auto message = [&](std::string_view head) {
    std::string text(head);
    text += label;
    text += '.';
    return Fatal(text);
  };
  // The whole table is the request, judged before the tag is looked up.
  if (count * 4 > memoryLimit_) return message("no allocatable memory for strip ");
  std::vector<std::uint32_t> values;
  try {
    values.reserve(std::min<std::uint64_t>(count, kInitialReserve));
  } catch (const std::bad_alloc&) {
    return message("no allocatable memory for strip ");
  }

  auto type = GetIFD(tag);
  if (!type) return type.failure();
  if (type.value() != kShort && type.value() != kLong) return message("missing strip ");
  const bool isShort = type.value() == kShort;
  auto stored = Get4();
  if (!stored) return stored.failure();
  if (stored.value() != count) return message("bad number of strip ");
  // Values that fit in the entry's 4 bytes are stored there, where the file already stands.
  if (count > (isShort ? 2u : 1u)) {
    auto offset = Get4();
    if (!offset) return offset.failure();
    file_.Seek(offset.value());
  }
  try {
    for (std::uint64_t i = 0; i < count; ++i) {
      auto value = isShort ? Get2() : Get4();
      if (!value) return value.failure();
      values.push_back(value.value());
    }
  } catch (const std::bad_alloc&) {
    return message("no allocatable memory for strip ");
  }
  return values;
}

Status Reading::ReadSize(LabelImage& image) {
  auto width = GetIFD4(kImageWidth, 0);
  if (!width) return width.failure();
  if (width.value() == 0) return Fatal("missing image size.");
  auto height = GetIFD4(kImageLength, 0);
  if (!height) return height.failure();
  if (height.value() == 0) return Fatal("missing image size.");
  constexpr std::uint32_t kLargest = std::numeric_limits<std::int32_t>::max();
  if (width.value() > kLargest || height.value() > kLargest) return Fatal("too large image size.");
  image.width = static_cast<std::int32_t>(width.value());
  image.height = static_cast<std::int32_t>(height.value());
  return {};
}

Status Reading::ReadBitsPerSample(LabelImage& image) {
  auto bits = GetIFD3(kBitsPerSample, 1);
  if (!bits) return bits.failure();
  if (bits.value() == 0 || bits.value() > 16) return Fatal("bad bits per sample.");
  image.bitsPerSample = static_cast<int>(bits.value());
  return {};
}

Status Reading::ReadDescription(LabelImage& image) {
  auto type = GetIFD(kImageDescription);
  if (!type) return type.failure();
  if (type.value() != kAscii) return {};
  auto count = Get4();
  if (!count) return count.failure();
  const std::uint32_t n = count.value();
  if (n > 4) {
    auto offset = Get4();
    if (!offset) return offset.failure();
    file_.Seek(offset.value());
  }
  // The request includes the terminating byte that a text of n bytes needs.
  if (static_cast<std::uint64_t>(n) + 1 > memoryLimit_)
    return Fatal("no allocatable memory for image description.");
  std::string text;
  try {
    text.reserve(std::min<std::size_t>(n, kInitialReserve));
    // Read as stored: the fill order applies to strip data only.
    for (std::uint32_t i = 0; i < n; ++i) {
      const int c = file_.Next();
      if (c < 0) return Fatal("missing image description.");
      text.push_back(static_cast<char>(c));
    }
  } catch (const std::bad_alloc&) {
    return Fatal("no allocatable memory for image description.");
  }
  image.description = std::move(text);
  return {};
}

Status Reading::ReadPixels(LabelImage& image) {
  auto compressionTag = GetIFD3(kCompression, 1);
  if (!compressionTag) return compressionTag.failure();
  StripCompression compression;
  switch (compressionTag.value()) {
    case 1:
      compression = StripCompression::kNone;
      break;
    case 5:
      compression = StripCompression::kLzw;
      break;
    case 32773:
      compression = StripCompression::kPackBits;
      break;
    default:
      return Fatal("unknown image compression method.");
  }

  // Only checked: samples are delivered as stored, whatever their interpretation.
  auto photometric = GetIFD3(kPhotometric, 65535);
  if (!photometric) return photometric.failure();
  switch (photometric.value()) {
    case 0:
    case 1:
    case 3:
    case 4:
      break;
    default:
      return Fatal("bad photometric interpretation.");
  }

  auto fillOrder = GetIFD3(kFillOrder, 1);
  if (!fillOrder) return fillOrder.failure();
  if (fillOrder.value() != 1 && fillOrder.value() != 2) return Fatal("unknown fill order.");

  auto samplesPerPixel = GetIFD3(kSamplesPerPixel, 1);
  if (!samplesPerPixel) return samplesPerPixel.failure();
  if (samplesPerPixel.value() != 1) return Fatal("bad samples per pixel.");

  const auto height = static_cast<std::uint32_t>(image.height);
  const auto width = static_cast<std::uint32_t>(image.width);
  auto rowsPerStripTag = GetIFD4(kRowsPerStrip, height);
  if (!rowsPerStripTag) return rowsPerStripTag.failure();
  const std::uint32_t rowsPerStrip = std::min(rowsPerStripTag.value(), height);
  if (rowsPerStrip == 0) return Fatal("bad rows per strip.");

  auto planar = GetIFD3(kPlanarConfiguration, 1);
  if (!planar) return planar.failure();
  if (planar.value() != 1) return Fatal("bad planar configuration.");

  auto predictor = GetIFD3(kPredictor, 1);
  if (!predictor) return predictor.failure();
  if (predictor.value() != 1 && predictor.value() != 2)
    return Fatal("unknown differencing predictor.");

  // The image is one request, its row pointers included, judged whole before anything is taken.
  // Width and height are below 2^31, so the sum stays below 2^64. The block is not initialised: its
  // pages are touched as strips are decoded, so a claimed size the file cannot back costs little.
  const std::uint64_t sampleCount = std::uint64_t{height} * width;
  if (std::uint64_t{height} * 8 + sampleCount * 2 > memoryLimit_)
    return Fatal("no allocatable memory for cell.");
  try {
    image.samples.resize(sampleCount);
  } catch (const std::bad_alloc&) {
    return Fatal("no allocatable memory for cell.");
  } catch (const std::length_error&) {
    return Fatal("no allocatable memory for cell.");
  }

  const std::uint64_t strips = (std::uint64_t{height} + rowsPerStrip - 1) / rowsPerStrip;
  auto offsets = GetStrip(kStripOffsets, strips, "offset");
  if (!offsets) return offsets.failure();
  auto byteCounts = GetStrip(kStripByteCounts, strips, "bytes count");
  if (!byteCounts) return byteCounts.failure();

  const Layout layout{
      .width = width,
      .bits = static_cast<unsigned>(image.bitsPerSample),
      // A row takes exactly its packed size in decoded bytes; any bits after its last sample are
      // dropped.
      .rowBytes = (std::uint64_t{width} * static_cast<unsigned>(image.bitsPerSample) + 7) / 8,
      .swapBytes = (!littleEndian_) != (std::endian::native == std::endian::big),
      .predictor = predictor.value() == 2,
  };
  StripDecoder decoder(file_, messages_, compression, fillOrder.value() == 2);
  std::uint64_t strip = 0;
  for (std::uint64_t first = 0; first < height; first += rowsPerStrip, ++strip) {
    const auto rows =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(rowsPerStrip, height - first));
    std::uint16_t* const samples = image.samples.data() + first * width;
    const std::uint64_t packed = rows * layout.rowBytes;
    // The packed bytes end where the strip's samples end; spreading them in place never overtakes a
    // byte not yet read.
    std::uint8_t* const bytes =
        reinterpret_cast<std::uint8_t*>(samples) + (std::uint64_t{rows} * width * 2 - packed);
    decoder.Start(offsets.value()[strip], byteCounts.value()[strip]);
    if (Status decoded = decoder.Decode({bytes, packed}); !decoded) return decoded.failure();
    if (Status finished = decoder.Finish(); !finished) return finished.failure();
    Spread(layout, rows, bytes, samples);
  }
  return {};
}

Result<LabelImage> Reading::Run() {
  if (!file_.Open(messages_.Path())) return Fatal("file not found.");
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

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
}

void* AllocateSampleBlock(std::size_t bytes) {
  if (bytes < kHugePage) return ::operator new(bytes);
  void* const block = ::operator new (bytes, std::align_val_t{kHugePage});
  // Only advice: where huge pages are not to be had, the block works the same in small pages.
  madvise(block, bytes / kHugePage * kHugePage, MADV_HUGEPAGE);
  return block;
}

void FreeSampleBlock(void* block, std::size_t bytes) noexcept {
  if (bytes < kHugePage)
    ::operator delete(block);
  else
    ::operator delete (block, std::align_val_t{kHugePage});
}

void WriteWarningToStandardError(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
}

Result<LabelImage> ReadImageFile(const std::string& path, const ImageRequest& request,
                                 const WarningSink& warn) {
  rif::Reading reading(path, request, warn);
  return reading.Run();
}
