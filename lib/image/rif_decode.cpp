#include "image/rif_decode.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace shapemeasure {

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

// Raw bytes read ahead per refill; a strip shorter than this is read whole.
constexpr std::size_t kReadAhead = std::size_t{1} << 16;

// Strings up to this long are copied as one fixed-size block, when the output has room for it.
constexpr std::size_t kShortString = 16;

void Reverse(std::span<const std::uint8_t, 256> fill, std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) bytes[i] = fill[bytes[i]];
}

}  // namespace

StripDecoder::StripDecoder(ByteFile& file, const ReaderMessages& messages,
                           StripCompression compression, bool reverseBits,
                           std::uint64_t memoryLimit)
    : file_(file),
      messages_(messages),
      compression_(compression),
      fill_(reverseBits ? kFillLsbFirst : kFillMsbFirst),
      reverseBits_(reverseBits),
      memoryLimit_(memoryLimit) {
  if (compression == StripCompression::kPackBits || compression == StripCompression::kLzw)
    in_.resize(kReadAhead);
  if (compression == StripCompression::kDeflate) inflater_.reset(libdeflate_alloc_decompressor());
}

void StripDecoder::FreeInflater::operator()(libdeflate_decompressor* inflater) const {
  libdeflate_free_decompressor(inflater);
}

void StripDecoder::Start(std::uint64_t offset, std::uint64_t byteCount) {
  file_.Seek(offset);
  unread_ = byteCount;
  inNext_ = inEnd_ = 0;
  packLength_ = 0;
  lzwBits_ = 0;
  lzwWidth_ = 9;
  lzwMask_ = 511;
  lzwRemaining_ = 0;
  deflateTooMany_ = false;
  deflateLeft_ = 0;
}

bool StripDecoder::Refill(Fault stripEnded) {
  if (unread_ == 0) {
    fatal_ = stripEnded;
    return false;
  }
  const std::size_t want = std::min<std::size_t>(unread_, in_.size());
  const std::size_t got = file_.Read(in_.data(), want);
  if (got == 0) {
    fatal_ = Fault::kUnexpectedEndOfFile;
    return false;
  }
  unread_ -= got;
  if (reverseBits_) Reverse(fill_, in_.data(), got);
  inNext_ = 0;
  inEnd_ = got;
  return true;
}

Status StripDecoder::Decode(std::span<std::uint8_t> out) {
  switch (compression_) {
    case StripCompression::kNone:
      return DecodeNone(out);
    case StripCompression::kPackBits:
      return DecodePackBits(out);
    case StripCompression::kDeflate:
      return DecodeDeflate(out);
    case StripCompression::kLzw:
      break;
  }
  return DecodeLzw(out);
}

Status StripDecoder::DecodeNone(std::span<std::uint8_t> out) {
  // Whatever the count covers is read first: the file may end before the count does.
  const std::size_t covered = std::min<std::size_t>(out.size(), unread_);
  const std::size_t got = file_.Read(out.data(), covered);
  unread_ -= got;
  if (got < covered) return Fail(Fault::kUnexpectedEndOfFile);
  if (covered < out.size()) return Fail(Fault::kTooFewCodes);
  if (reverseBits_) Reverse(fill_, out.data(), out.size());
  return {};
}

Status StripDecoder::DecodePackBits(std::span<std::uint8_t> out) {
  constexpr Fault kStripEnded = Fault::kPackBitsTooFewCodes;
  const auto take = [&](std::uint8_t& byte) {
    if (inNext_ == inEnd_ && !Refill(kStripEnded)) return false;
    byte = in_[inNext_++];
    return true;
  };
  std::uint8_t* const base = out.data();
  const std::size_t size = out.size();
  std::size_t pos = 0;
  while (pos < size) {
    if (packLength_ < 0) {
      const std::size_t n =
          std::min<std::size_t>(static_cast<std::size_t>(-packLength_), size - pos);
      std::memset(base + pos, packRepeat_, n);
      pos += n;
      packLength_ += static_cast<std::int32_t>(n);
      continue;
    }
    if (packLength_ > 0) {
      if (inNext_ == inEnd_ && !Refill(kStripEnded)) return Fatal();
      const std::size_t n =
          std::min({static_cast<std::size_t>(packLength_), size - pos, Available()});
      std::memcpy(base + pos, in_.data() + inNext_, n);
      inNext_ += n;
      pos += n;
      packLength_ -= static_cast<std::int32_t>(n);
      continue;
    }
    std::uint8_t header;
    do {
      if (!take(header)) return Fatal();  // 128 consumes a byte and delivers nothing
    } while (header == 128);
    if (header > 128) {
      if (!take(packRepeat_)) return Fatal();
      packLength_ = header - 257;  // 2 to 128 copies
    } else {
      packLength_ = header + 1;  // 1 to 128 literal bytes
    }
  }
  return {};
}

Status StripDecoder::DecodeLzw(std::span<std::uint8_t> out) {
  constexpr Fault kStripEnded = Fault::kLzwTooFewCodes;
  std::uint8_t* const base = out.data();
  const std::size_t size = out.size();

  std::uint32_t buffer = lzwBuffer_;
  std::int32_t bits = lzwBits_;
  std::int32_t width = lzwWidth_;
  std::uint32_t mask = lzwMask_;
  std::uint32_t old = kClear;  // previous code; kClear at the start and after a clear
  std::uint32_t next = 258;    // next free code
  // Where the previous code's string was delivered; the next code defined is that string plus the
  // byte delivered right after it.
  std::size_t previousStart = 0;
  std::uint32_t previousLength = 0;
  std::size_t pos = 0;

  while (pos < size) {
    bits -= width;
    while (bits < 0) {
      if (inNext_ == inEnd_ && !Refill(kStripEnded)) return Fatal();
      buffer = (buffer << 8) | in_[inNext_++];
      bits += 8;
    }
    const std::uint32_t code = (buffer >> bits) & mask;

    if (code == kEnd) return Fail(Fault::kLzwUnexpectedEndOfCode);
    if (code == kClear) {
      // The next free code is reset only by the code that follows.
      width = 9;
      mask = 511;
      old = kClear;
      continue;
    }
    if (old == kClear) {
      if (code > 255) return Fail(Fault::kLzwBadCodeAfterClear);
      base[pos] = static_cast<std::uint8_t>(code);
      previousStart = pos;
      previousLength = 1;
      ++pos;
      next = 258;
      old = code;
      continue;
    }
    if (next == 4096) return Fail(Fault::kLzwMissingClearCode);
    if (code > next) return Fail(Fault::kLzwBadCode);

    std::size_t from;
    std::uint32_t length;
    if (code < 256) {
      from = pos;
      length = 1;
      base[pos] = static_cast<std::uint8_t>(code);
    } else if (code < next) {
      from = lzwStart_[code - 258];
      length = lzwLength_[code - 258];
    } else {
      // The code being defined: the previous string and its own first byte, which lands right after
      // the previous string's end, where this string starts.
      from = previousStart;
      length = previousLength + 1;
    }
    if (code >= 256) {
      // The source lies wholly before pos, except for the code being defined, whose last byte is
      // the first byte written here; a fixed block read whole before it is written, or a copy of
      // all but that byte, keeps both cases right.
      if (length <= kShortString && size - pos >= kShortString) {
        std::uint8_t block[kShortString];
        std::memcpy(block, base + from, kShortString);
        std::memcpy(base + pos, block, kShortString);
        if (code == next) base[pos + length - 1] = base[from];
      } else {
        const std::size_t fits = std::min<std::size_t>(length, size - pos);
        const std::size_t direct = code == next ? std::min<std::size_t>(fits, length - 1) : fits;
        std::memcpy(base + pos, base + from, direct);
        if (direct < fits) base[pos + direct] = base[from];
        lzwRemaining_ = length - fits;
      }
    }
    lzwStart_[next - 258] = previousStart;
    lzwLength_[next - 258] = previousLength + 1;
    ++next;
    // Early change: the width grows one code before the table reaches the next power of two.
    if (next == mask && width <= 11) {
      ++width;
      mask = 2 * next + 1;
    }
    previousStart = pos;
    previousLength = length;
    pos += std::min<std::size_t>(length, size - pos);
    old = code;
  }

  lzwBuffer_ = buffer;
  lzwBits_ = bits;
  lzwWidth_ = width;
  lzwMask_ = mask;
  return {};
}

Status StripDecoder::DecodeDeflate(std::span<std::uint8_t> out) {
  if (!inflater_) return Fail(Fault::kNoMemoryForCell);
  // The raw bytes are gathered as the file really holds them, so a count the file cannot back costs
  // no more than the file's size.
  deflateIn_.clear();
  bool fileEnded = false;
  try {
    while (unread_ != 0) {
      const std::size_t have = deflateIn_.size();
      const std::size_t want = std::min<std::size_t>(unread_, kReadAhead);
      deflateIn_.resize(have + want);
      const std::size_t got = file_.Read(deflateIn_.data() + have, want);
      deflateIn_.resize(have + got);
      unread_ -= got;
      if (got < want) {
        fileEnded = true;
        break;
      }
    }
  } catch (const std::bad_alloc&) {
    return Fail(Fault::kNoMemoryForCell);
  }
  if (reverseBits_) Reverse(fill_, deflateIn_.data(), deflateIn_.size());
  // A stream cut by the end of the file fails as the file's end only where it fails at all.
  const Fault damaged = fileEnded ? Fault::kUnexpectedEndOfFile : Fault::kBadDeflateData;

  std::size_t consumed = 0;
  std::size_t delivered = 0;
  const libdeflate_result result =
      libdeflate_zlib_decompress_ex(inflater_.get(), deflateIn_.data(), deflateIn_.size(),
                                    out.data(), out.size(), &consumed, &delivered);
  if (result == LIBDEFLATE_SUCCESS) {
    if (delivered != out.size()) return Fail(damaged);
    // The count's bytes after the stream's end, those the file lacks included.
    deflateLeft_ = unread_ + (deflateIn_.size() - consumed);
    return {};
  }
  if (result != LIBDEFLATE_INSUFFICIENT_SPACE) return Fail(damaged);
  // The stream goes on past the strip's rows. The inflater stops at the first literal, match or
  // stored block that does not fit and writes none of that one, so the rows' last bytes may be
  // missing: they are had again with room for the largest such piece (a stored block of 65535
  // bytes) after the rows. Only a strip that warns pays for this second pass.
  constexpr std::size_t kLargestPiece = 65535;
  if (std::uint64_t{out.size()} + kLargestPiece > memoryLimit_)
    return Fail(Fault::kNoMemoryForCell);
  std::vector<std::uint8_t> roomy;
  try {
    roomy.resize(out.size() + kLargestPiece);
  } catch (const std::bad_alloc&) {
    return Fail(Fault::kNoMemoryForCell);
  }
  const libdeflate_result again =
      libdeflate_zlib_decompress_ex(inflater_.get(), deflateIn_.data(), deflateIn_.size(),
                                    roomy.data(), roomy.size(), nullptr, &delivered);
  if (again != LIBDEFLATE_SUCCESS && again != LIBDEFLATE_INSUFFICIENT_SPACE) return Fail(damaged);
  std::memcpy(out.data(), roomy.data(), out.size());
  deflateTooMany_ = true;
  return {};
}

Status StripDecoder::Finish() {
  switch (compression_) {
    case StripCompression::kNone:
      if (unread_ != 0) messages_.Warn(Fault::kTooManyCodes);
      return {};
    case StripCompression::kPackBits:
      if (packLength_ != 0)
        messages_.Warn(Fault::kPackBitsTooManyData);
      else if (Left() != 0)
        messages_.Warn(Fault::kPackBitsTooManyCode);
      return {};
    case StripCompression::kDeflate:
      if (deflateTooMany_)
        messages_.Warn(Fault::kDeflateTooManyData);
      else if (deflateLeft_ != 0)
        messages_.Warn(Fault::kDeflateTooManyCode);
      return {};
    case StripCompression::kLzw:
      break;
  }
  if (lzwRemaining_ > 0) {
    messages_.Warn(Fault::kLzwTooManyData);
    return {};
  }
  // Look for the end code after the data; running out of the strip's bytes is no error here, but
  // running out of the file is.
  lzwBits_ -= lzwWidth_;
  // Bytes are left in the strip, so only the file's end can stop Refill here.
  while (lzwBits_ < 0 && Left() != 0) {
    if (inNext_ == inEnd_ && !Refill(Fault::kUnexpectedEndOfFile)) return Fatal();
    lzwBuffer_ = (lzwBuffer_ << 8) | in_[inNext_++];
    lzwBits_ += 8;
  }
  if (lzwBits_ >= 0 && Left() != 0) {
    messages_.Warn(Fault::kLzwTooManyCode);
    return {};
  }
  if (lzwBits_ >= 0 && ((lzwBuffer_ >> lzwBits_) & lzwMask_) == kEnd) return {};
  // An end code written one bit narrower, by a writer that had not yet widened its codes.
  if (lzwBits_ >= -1 && ((lzwBuffer_ >> (lzwBits_ + 1)) & (lzwMask_ >> 1)) == kEnd) return {};
  messages_.Warn(Fault::kLzwMissingEndOfCode);
  return {};
}

}  // namespace rif

}  // namespace shapemeasure
