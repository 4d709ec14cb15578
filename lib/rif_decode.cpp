#include "rif_decode.hpp"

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
