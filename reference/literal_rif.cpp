// The literal label-image reader: see literal_rif.hpp.
#include "reference/literal_rif.hpp"

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>

namespace shapemeasure {

namespace literal {

namespace rif {

class ByteFile {
 public:
  // False when the file cannot be opened for reading.
  bool Open(const std::string& path);

  void Seek(std::uint64_t position) { position_ = position; }
  void Skip(std::uint64_t count) { position_ += count; }

  // The next byte, 0..255, or -1 at the end of the file; a read error counts as the end.
  int Next() {
    // One unsigned comparison covers positions both before and past the buffered window.
    if (position_ - start_ >= length_ && !Fill()) return -1;
    return buffer_[static_cast<std::size_t>(position_++ - start_)];
  }

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  bool Fill();

  std::unique_ptr<std::FILE, Closer> file_;
  std::vector<unsigned char> buffer_;
  std::uint64_t start_ = 0;     // file position of buffer_[0]
  std::uint64_t length_ = 0;    // bytes valid in buffer_
  std::uint64_t position_ = 0;  // position of the next byte to read
};

// The reader's two message shapes, both prefixed with the path the caller passed.
class ReaderMessages {
 public:
  ReaderMessages(const std::string& path, const WarningSink& warn) : path_(path), warn_(warn) {}

  const std::string& Path() const { return path_; }

  // "<path> : <text>\n"
  Failure Fatal(std::string_view text) const;
  // "<path> : <text> (warning).\n", delivered to the sink at once.
  void Warn(std::string_view text) const;

 private:
  const std::string& path_;
  const WarningSink& warn_;
};

}  // namespace rif

namespace rif {

enum class StripCompression { kNone, kPackBits, kLzw };

class StripDecoder {
 public:
  StripDecoder(ByteFile& file, const ReaderMessages& messages, StripCompression compression,
               bool reverseBits);

  void Start(std::uint32_t offset, std::uint32_t byteCount);
  Status Decode(std::span<std::uint8_t> out);
  Status Finish();

 private:
  // Each returns the next byte, or -1 after setting fatal_.
  int Raw();
  int NoneNext();
  int PackBitsRaw();
  int PackBitsNext();
  int LzwNext();
  bool LzwAssemble(std::uint32_t& code);

  int Fail(const char* text) {
    fatal_ = text;
    return -1;
  }

  ByteFile& file_;
  const ReaderMessages& messages_;
  const StripCompression compression_;
  const std::array<std::uint8_t, 256>& fill_;
  const char* fatal_ = "";

  // Raw bytes of the strip not yet read. Only ever compared with 0, so the 32-bit count wraps the
  // same way whether it is taken as signed or unsigned.
  std::uint32_t bytes_ = 0;

  // PackBits: >0 literal bytes still to copy, <0 negated copies of packRepeat_ still to deliver,
  // 0 the next raw byte is a header.
  std::int32_t packLength_ = 0;
  std::uint8_t packRepeat_ = 0;

  // LZW. The bit accumulator takes each raw byte at its low end, so the oldest unconsumed bit is
  // the highest; it is never cleared, since stale bits lie above every code assembled later.
  static constexpr int kTableSize = 4096 - 258;     // codes 258..4095
  static constexpr int kRingSize = kTableSize + 1;  // the longest string such a table defines
  std::uint32_t lzwBuffer_ = 0;
  std::int32_t lzwBits_ = 0;  // unconsumed bits at the low end; negative while a code is assembled
  std::int32_t lzwWidth_ = 9;
  std::uint32_t lzwMask_ = 511;
  std::uint32_t lzwOld_ = 256;     // previous code; 256 at the start and after a clear
  std::uint32_t lzwNext_ = 258;    // next free code
  std::int32_t lzwBase_ = 0;       // ring position of the current string's last byte
  std::int32_t lzwSize_ = 0;       // length of the current string
  std::int32_t lzwRemaining_ = 0;  // bytes of the current string not yet delivered
  std::uint32_t lzwFirst_ = 0;     // first byte of the current string
  std::array<std::uint16_t, kTableSize> lzwPrefix_{};
  std::array<std::uint8_t, kTableSize> lzwLast_{};
  std::array<std::uint8_t, kRingSize> lzwRing_{};  // the current string, last byte first
};

}  // namespace rif

namespace rif {

namespace {
constexpr std::size_t kBufferSize = 1 << 16;
}

bool ByteFile::Open(const std::string& path) {
  file_.reset(std::fopen(path.c_str(), "rb"));
  if (!file_) return false;
  buffer_.resize(kBufferSize);
  start_ = 0;
  length_ = 0;
  position_ = 0;
  return true;
}

bool ByteFile::Fill() {
  start_ = position_;
  length_ = 0;
  // Positions beyond what the platform's offset type holds lie past any real file's end.
  if (position_ > static_cast<std::uint64_t>(INT64_MAX)) return false;
  if (fseeko(file_.get(), static_cast<off_t>(position_), SEEK_SET) != 0) return false;
  length_ = std::fread(buffer_.data(), 1, buffer_.size(), file_.get());
  return length_ != 0;
}

Failure ReaderMessages::Fatal(std::string_view text) const {
  std::string message = path_;
  message += " : ";
  message += text;
  return Error(message);
}

void ReaderMessages::Warn(std::string_view text) const {
  std::string message = path_;
  message += " : ";
  message += text;
  message += " (warning).\n";
  warn_(message);
}

}  // namespace rif

namespace rif {
namespace {

constexpr std::array<std::uint8_t, 256> MakeFillTable(bool reverse) {
  std::array<std::uint8_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned value = i;
    if (reverse) {
      value = 0;
      for (unsigned bit = 0; bit < 8; ++bit)
        if (i & (1u << bit)) value |= 0x80u >> bit;
    }
    table[i] = static_cast<std::uint8_t>(value);
  }
  return table;
}

constexpr std::array<std::uint8_t, 256> kFillMsbFirst = MakeFillTable(false);
constexpr std::array<std::uint8_t, 256> kFillLsbFirst = MakeFillTable(true);
static_assert(kFillLsbFirst[0x01] == 0x80 && kFillLsbFirst[0x0B] == 0xD0);

constexpr std::uint32_t kClear = 256;
constexpr std::uint32_t kEnd = 257;

}  // namespace

StripDecoder::StripDecoder(ByteFile& file, const ReaderMessages& messages,
                           StripCompression compression, bool reverseBits)
    : file_(file),
      messages_(messages),
      compression_(compression),
      fill_(reverseBits ? kFillLsbFirst : kFillMsbFirst) {}

void StripDecoder::Start(std::uint32_t offset, std::uint32_t byteCount) {
  file_.Seek(offset);
  bytes_ = byteCount;
  packLength_ = 0;
  lzwBits_ = 0;
  lzwWidth_ = 9;
  lzwMask_ = 511;
  lzwRemaining_ = 0;
  lzwOld_ = kClear;
  lzwNext_ = 258;
}

// The caller has checked bytes_ with its own decoder's message.
int StripDecoder::Raw() {
  --bytes_;
  const int c = file_.Next();
  if (c < 0) return Fail("unexpected end of file.");
  return fill_[static_cast<std::size_t>(c)];
}

Status StripDecoder::Decode(std::span<std::uint8_t> out) {
  const auto fill = [&](auto next) {
    for (std::uint8_t& byte : out) {
      const int c = next();
      if (c < 0) return false;
      byte = static_cast<std::uint8_t>(c);
    }
    return true;
  };
  bool ok = false;
  switch (compression_) {
    case StripCompression::kNone:
      ok = fill([this] { return NoneNext(); });
      break;
    case StripCompression::kPackBits:
      ok = fill([this] { return PackBitsNext(); });
      break;
    case StripCompression::kLzw:
      ok = fill([this] { return LzwNext(); });
      break;
  }
  if (!ok) return messages_.Fatal(fatal_);
  return {};
}

int StripDecoder::NoneNext() {
  if (bytes_ == 0) return Fail("too few codes.");
  return Raw();
}

int StripDecoder::PackBitsRaw() {
  if (bytes_ == 0) return Fail("MPB too few codes.");
  return Raw();
}

int StripDecoder::PackBitsNext() {
  if (packLength_ < 0) {
    ++packLength_;
    return packRepeat_;
  }
  if (packLength_ > 0) {
    --packLength_;
    return PackBitsRaw();
  }
  int header;
  do {
    header = PackBitsRaw();  // 128 consumes a byte and delivers nothing
    if (header < 0) return -1;
  } while (header == 128);
  if (header > 128) {
    packLength_ = header - 256;  // 2 to 128 copies in all, the first delivered now
    const int repeat = PackBitsRaw();
    if (repeat < 0) return -1;
    packRepeat_ = static_cast<std::uint8_t>(repeat);
    return repeat;
  }
  packLength_ = header;  // header + 1 literal bytes in all
  return PackBitsRaw();
}

// Takes the next code of the current width; false (fatal_ set) when the strip or the file runs out.
bool StripDecoder::LzwAssemble(std::uint32_t& code) {
  lzwBits_ -= lzwWidth_;
  while (lzwBits_ < 0) {
    if (bytes_ == 0) {
      Fail("LZW too few codes.");
      return false;
    }
    const int c = Raw();
    if (c < 0) return false;
    lzwBuffer_ = (lzwBuffer_ << 8) | static_cast<std::uint32_t>(c);
    lzwBits_ += 8;
  }
  code = (lzwBuffer_ >> lzwBits_) & lzwMask_;
  return true;
}

int StripDecoder::LzwNext() {
  while (lzwRemaining_ == 0) {
    std::uint32_t code;
    if (!LzwAssemble(code)) return -1;
    if (code == kEnd) return Fail("LZW unexpected end of code.");
    if (code == kClear) {
      // The next free code is reset only by the code that follows.
      lzwWidth_ = 9;
      lzwMask_ = 511;
    } else if (lzwOld_ == kClear) {
      if (code > 255) return Fail("LZW bad code after clear code.");
      lzwRing_[0] = static_cast<std::uint8_t>(code);
      lzwBase_ = 0;
      lzwSize_ = 1;
      lzwRemaining_ = 1;
      lzwFirst_ = code;
      lzwNext_ = 258;
    } else {
      if (lzwNext_ == 4096) return Fail("LZW missing clear code.");
      if (code > lzwNext_) return Fail("LZW bad code.");
      if (code < lzwNext_) {
        // Walk the prefix chain; the string lands in the ring last byte first. Every prefix is a
        // smaller code, so the walk ends at a byte value within the ring's length.
        std::uint32_t walk = code;
        std::int32_t stored = 0;
        while (walk >= 258) {
          lzwRing_[static_cast<std::size_t>(stored++)] = lzwLast_[walk - 258];
          walk = lzwPrefix_[walk - 258];
        }
        lzwRing_[static_cast<std::size_t>(stored++)] = static_cast<std::uint8_t>(walk);
        lzwBase_ = 0;
        lzwSize_ = stored;
        lzwFirst_ = walk;
      } else {
        // The code being defined: the previous string, still in the ring, plus its own first byte,
        // which goes one step before the previous last byte.
        lzwBase_ = (lzwBase_ + kRingSize - 1) % kRingSize;
        lzwRing_[static_cast<std::size_t>(lzwBase_)] = static_cast<std::uint8_t>(lzwFirst_);
        ++lzwSize_;
      }
      lzwRemaining_ = lzwSize_;
      lzwPrefix_[lzwNext_ - 258] = static_cast<std::uint16_t>(lzwOld_);
      lzwLast_[lzwNext_ - 258] = static_cast<std::uint8_t>(lzwFirst_ & 0xFF);
      ++lzwNext_;
      // Early change: the width grows one code before the table reaches the next power of two.
      if (lzwNext_ == lzwMask_ && lzwWidth_ <= 11) {
        ++lzwWidth_;
        lzwMask_ = 2 * lzwNext_ + 1;
      }
    }
    lzwOld_ = code;
  }
  --lzwRemaining_;
  return lzwRing_[static_cast<std::size_t>((lzwBase_ + lzwRemaining_) % kRingSize)];
}

Status StripDecoder::Finish() {
  switch (compression_) {
    case StripCompression::kNone:
      if (bytes_ != 0) messages_.Warn("too many codes");
      return {};
    case StripCompression::kPackBits:
      if (packLength_ != 0)
        messages_.Warn("MPB too many data");
      else if (bytes_ != 0)
        messages_.Warn("MPB too many code");
      return {};
    case StripCompression::kLzw:
      break;
  }
  if (lzwRemaining_ > 0) {
    messages_.Warn("LZW too many data");
    return {};
  }
  // Look for the end code after the data; running out of the strip's bytes is no error here, but
  // running out of the file is.
  lzwBits_ -= lzwWidth_;
  while (lzwBits_ < 0 && bytes_ != 0) {
    const int c = Raw();
    if (c < 0) return messages_.Fatal(fatal_);
    lzwBuffer_ = (lzwBuffer_ << 8) | static_cast<std::uint32_t>(c);
    lzwBits_ += 8;
  }
  if (lzwBits_ >= 0 && bytes_ != 0) {
    messages_.Warn("LZW too many code");
    return {};
  }
  if (lzwBits_ >= 0 && ((lzwBuffer_ >> lzwBits_) & lzwMask_) == kEnd) return {};
  // An end code written one bit narrower, by a writer that had not yet widened its codes.
  if (lzwBits_ >= -1 && ((lzwBuffer_ >> (lzwBits_ + 1)) & (lzwMask_ >> 1)) == kEnd) return {};
  messages_.Warn("LZW missing end of code");
  return {};
}

}  // namespace rif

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
  // Width and height are below 2^31, so the sum stays below 2^64. The block is only reserved: its
  // pages are touched as rows are decoded, so a claimed size the file cannot back costs little.
  const std::uint64_t sampleCount = std::uint64_t{height} * width;
  if (std::uint64_t{height} * 8 + sampleCount * 2 > memoryLimit_)
    return Fatal("no allocatable memory for cell.");
  try {
    image.samples.reserve(sampleCount);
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

  const auto bits = static_cast<unsigned>(image.bitsPerSample);
  const std::uint32_t mask = (1u << bits) - 1;
  const bool swap16 = bits == 16 && littleEndian_;
  // A row takes exactly its packed size in decoded bytes; any bits after its last sample are
  // dropped.
  const std::uint64_t rowBytes = (std::uint64_t{width} * bits + 7) / 8;
  StripDecoder decoder(file_, messages_, compression, fillOrder.value() == 2);
  std::array<std::uint8_t, 4096> chunk;

  for (std::uint32_t row = 0; row < height; ++row) {
    const std::uint32_t strip = row / rowsPerStrip;
    if (row % rowsPerStrip == 0) decoder.Start(offsets.value()[strip], byteCounts.value()[strip]);

    // Samples are taken most significant bit first, each row starting on a byte boundary.
    std::uint32_t pending = 0;  // unconsumed bits at the low end
    unsigned pendingBits = 0;
    std::uint32_t samplesLeft = width;
    for (std::uint64_t left = rowBytes; left > 0;) {
      const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size()));
      const std::span<std::uint8_t> piece(chunk.data(), take);
      if (Status decoded = decoder.Decode(piece); !decoded) return decoded.failure();
      left -= take;
      if (bits == 8) {
        image.samples.insert(image.samples.end(), piece.begin(), piece.end());
        continue;
      }
      for (const std::uint8_t byte : piece) {
        pending = (pending << 8) | std::uint32_t{byte};
        pendingBits += 8;
        while (pendingBits >= bits && samplesLeft > 0) {
          pendingBits -= bits;
          std::uint32_t sample = (pending >> pendingBits) & mask;
          if (swap16) sample = ((sample & 0xFF) << 8) | (sample >> 8);
          image.samples.push_back(static_cast<std::uint16_t>(sample));
          --samplesLeft;
        }
      }
    }

    if ((row + 1) % rowsPerStrip == 0 || row + 1 == height) {
      if (Status finished = decoder.Finish(); !finished) return finished.failure();
    }

    if (predictor.value() == 2) {
      std::uint16_t* samples = image.samples.data() + std::uint64_t{row} * width;
      for (std::uint32_t k = 1; k < width; ++k)
        samples[k] =
            static_cast<std::uint16_t>((std::uint32_t{samples[k - 1]} + samples[k]) & mask);
    }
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

Result<LabelImage> ReadImageFile(const std::string& path, const ImageRequest& request,
                                 const WarningSink& warn) {
  rif::Reading reading(path, request, warn);
  return reading.Run();
}

}  // namespace literal

}  // namespace shapemeasure
