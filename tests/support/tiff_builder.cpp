/*
 * Assembles TIFF files and compressed streams byte by byte, including layouts an ordinary encoder
 * would not write. TiffBuilder gathers image bytes in data_ and directory entries in entries_, and
 * Build joins them into a file; Data comes before the tags that hold its offsets, as StripImage
 * does it. LzwCodes turns codes of changing width into bytes, and LzwBombCodes drives it to a very
 * long output. ZlibRepeats and ZlibStored write zlib streams directly, both ending in the Adler32
 * check of the uncompressed bytes.
 */
#include "tiff_builder.hpp"

#include <algorithm>

namespace shapemeasure {

std::string TiffBuilder::Bytes2(std::uint32_t value) const {
  const char lo = static_cast<char>(value & 0xFF), hi = static_cast<char>((value >> 8) & 0xFF);
  return bigEndian_ ? std::string{hi, lo} : std::string{lo, hi};
}

// 0x12345678 becomes 12 34 56 78 in big-endian order and 78 56 34 12 in little-endian order.
std::string TiffBuilder::Bytes4(std::uint32_t value) const {
  return bigEndian_ ? Bytes2(value >> 16) + Bytes2(value & 0xFFFF)
                    : Bytes2(value & 0xFFFF) + Bytes2(value >> 16);
}

std::string TiffBuilder::Bytes8(std::uint64_t value) const {
  const auto high = static_cast<std::uint32_t>(value >> 32);
  const auto low = static_cast<std::uint32_t>(value & 0xFFFFFFFF);
  return bigEndian_ ? Bytes4(high) + Bytes4(low) : Bytes4(low) + Bytes4(high);
}

// Offsets, counts and value fields are 8 bytes wide in BigTIFF and 4 in classic TIFF, where the
// high half is dropped.
std::string TiffBuilder::Word(std::uint64_t value) const {
  return bigTiff_ ? Bytes8(value) : Bytes4(static_cast<std::uint32_t>(value));
}

// The offset counts from the start of the file, past the header: in a classic file a first block
// of 5 bytes is at 8 and the next at 13. Build must therefore put data_ right behind the header,
// and bigTiff_ must have its final value before the first call.
std::uint32_t TiffBuilder::Data(const std::string& bytes) {
  const auto offset = static_cast<std::uint32_t>((bigTiff_ ? 16 : 8) + data_.size());
  data_ += bytes;
  return offset;
}

// A replaced entry keeps its place, and a new one goes to the end; Build writes entries in this
// order without sorting. Where a tag occurs twice, the first is replaced.
TiffBuilder& TiffBuilder::Set(Entry entry) {
  for (Entry& e : entries_) {
    if (e.tag == entry.tag) {
      e = std::move(entry);
      return *this;
    }
  }
  entries_.push_back(std::move(entry));
  return *this;
}

TiffBuilder& TiffBuilder::Shorts(std::uint16_t tag, const std::vector<std::uint32_t>& values) {
  std::string bytes;
  for (std::uint32_t v : values) bytes += Bytes2(v);
  return Set({tag, kShort, static_cast<std::uint32_t>(values.size()), bytes, 0});
}

TiffBuilder& TiffBuilder::Longs(std::uint16_t tag, const std::vector<std::uint32_t>& values) {
  std::string bytes;
  for (std::uint32_t v : values) bytes += Bytes4(v);
  return Set({tag, kLong, static_cast<std::uint32_t>(values.size()), bytes, 0});
}

// A single value fits the entry's field in BigTIFF, but in a classic file its 8 bytes go to the
// overflow area.
TiffBuilder& TiffBuilder::Long8s(std::uint16_t tag, const std::vector<std::uint64_t>& values) {
  std::string bytes;
  for (std::uint64_t v : values) bytes += Bytes8(v);
  return Set({tag, kLong8, static_cast<std::uint32_t>(values.size()), bytes, 0});
}

// No terminating NUL is added or counted; the caller includes it in the bytes if the file is to
// have one.
TiffBuilder& TiffBuilder::Ascii(std::uint16_t tag, const std::string& bytes) {
  return Set({tag, kAscii, static_cast<std::uint32_t>(bytes.size()), bytes, 0});
}

// Empty values make Build write field as one number, whatever type and count say. In a big-endian
// classic file, field 7 becomes 00 00 00 07, so a SHORT read from the field's start is 0.
TiffBuilder& TiffBuilder::Raw(std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                              std::uint32_t field) {
  return Set({tag, type, count, "", field});
}

TiffBuilder& TiffBuilder::Remove(std::uint16_t tag) {
  std::erase_if(entries_, [tag](const Entry& e) { return e.tag == tag; });
  return *this;
}

// Bypasses Set, so a tag can occur twice.
TiffBuilder& TiffBuilder::AppendShort(std::uint16_t tag, std::uint32_t value) {
  entries_.push_back({tag, kShort, 1, Bytes2(value), 0});
  return *this;
}

std::string TiffBuilder::Build() const {
  const std::size_t header = bigTiff_ ? 16 : 8, field = bigTiff_ ? 8 : 4;
  const auto directory = static_cast<std::uint32_t>(header + data_.size());
  std::string out = bigEndian_ ? "MM" : "II";
  out += bigTiff_ ? Bytes2(43) + Bytes2(8) + Bytes2(0) : Bytes2(42);
  out += Word(directory) + data_;
  std::string overflow;
  // Values too long for their field follow the directory: its entry count, the entries and the
  // link to the next directory. With 3 data bytes and 2 entries in a classic file, the directory
  // is at 8 + 3 = 11 and the overflow at 11 + 2 + 2·12 + 4 = 41.
  auto overflowAt = static_cast<std::uint32_t>(directory + (bigTiff_ ? 8 : 2) +
                                               (4 + 2 * field) * entries_.size() + field);
  out += bigTiff_ ? Bytes8(entries_.size()) : Bytes2(static_cast<std::uint32_t>(entries_.size()));
  for (const Entry& e : entries_) {
    out += Bytes2(e.tag) + Bytes2(e.type) + Word(e.count);
    if (e.values.empty()) {
      out += Word(e.field);
    } else if (e.values.size() <= field) {
      // Short values stand at the start of the field in either byte order, with zeros after them.
      out += e.values + std::string(field - e.values.size(), '\0');
    } else {
      out += Word(overflowAt + overflow.size());
      overflow += e.values;
    }
  }
  // A zero link marks the last directory.
  out += Word(0);
  return out + overflow;
}

TiffBuilder StripImage(std::uint32_t width, std::uint32_t height, std::uint32_t bits,
                       const std::vector<std::string>& strips, std::uint32_t compression,
                       std::uint32_t rowsPerStrip, bool bigEndian) {
  TiffBuilder tiff(bigEndian);
  std::vector<std::uint32_t> offsets, counts;
  for (const std::string& strip : strips) {
    offsets.push_back(tiff.Data(strip));
    counts.push_back(static_cast<std::uint32_t>(strip.size()));
  }
  // The baseline tags: width, height, bits per sample, compression, and a photometric value of 1,
  // where 0 is black. Tags 278, 273 and 279 are the rows per strip, the strip offsets and their
  // byte counts; with rowsPerStrip 0 the first is left out.
  tiff.Long(256, width).Long(257, height).Short(258, bits).Short(259, compression).Short(262, 1);
  if (rowsPerStrip != 0) tiff.Long(278, rowsPerStrip);
  tiff.Longs(273, offsets).Longs(279, counts);
  return tiff;
}

// Leaves width_ and next_ alone, so a code of any width can be slipped in without moving the state
// that Put keeps.
LzwCodes& LzwCodes::PutWidth(std::uint32_t code, int width) {
  for (int bit = width - 1; bit >= 0; --bit) bits_.push_back(((code >> bit) & 1) != 0);
  return *this;
}

// Follows the decoder's table so that the width grows when the decoder expects it. A clear code is
// itself written at the old width, and the first code after it adds no table entry. The 254th code
// after a clear brings next_ to 511, so the 255th is written in 10 bits; growth stops at 12.
LzwCodes& LzwCodes::Put(std::uint32_t code) {
  PutWidth(code, width_);
  if (code == 256) {
    width_ = 9;
    afterClear_ = true;
  } else if (afterClear_) {
    afterClear_ = false;
    next_ = 258;
  } else {
    ++next_;
    if (next_ == (1u << width_) - 1 && width_ <= 11) ++width_;
  }
  return *this;
}

// The last byte is padded with zeros: a lone 9-bit 256 gives 80 00.
std::string LzwCodes::Bytes() const {
  std::string out((bits_.size() + 7) / 8, '\0');
  for (std::size_t i = 0; i < bits_.size(); ++i)
    if (bits_[i]) out[i / 8] = static_cast<char>(out[i / 8] | (0x80 >> (i % 8)));
  return out;
}

namespace {

// The zlib check of the bytes, most significant byte first.
std::string Adler32(const std::string& bytes) {
  // For the single byte 0x61, a and b both become 98, so the check is 00 62 00 62.
  std::uint32_t a = 1, b = 0;
  for (const char c : bytes) {
    a = (a + static_cast<unsigned char>(c)) % 65521;
    b = (b + a) % 65521;
  }
  const std::uint32_t adler = (b << 16) | a;
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((adler >> shift) & 0xFF);
  return out;
}

}  // namespace

// One literal, then matches that each copy 258 bytes from 1 byte back, so the output is 1 +
// 258·matches bytes at 13 bits a match. For a byte below 144 and 1000 matches, 258001 bytes come
// from a stream of 1634.
std::string ZlibRepeats(char byte, std::uint32_t matches) {
  std::vector<bool> bits;  // in stream order: each byte is filled from its least significant bit
  // Deflate packs Huffman codes from their most significant bit and other fields from their least:
  // put(1, 2, false) appends 1, then 0.
  const auto put = [&](std::uint32_t value, int count, bool codeOrder) {
    for (int i = 0; i < count; ++i)
      bits.push_back(((value >> (codeOrder ? count - 1 - i : i)) & 1) != 0);
  };
  put(1, 1, false);  // the last block
  put(1, 2, false);  // fixed Huffman codes
  // Unsigned, since char may be signed. Fixed codes have 8 bits up to 143 and 9 bits from 144:
  // byte 200 gets 0x190 + 56 = 0x1C8.
  const auto literal = static_cast<std::uint8_t>(byte);
  if (literal < 144)
    put(0x30u + literal, 8, true);
  else
    put(0x190u + (literal - 144u), 9, true);
  for (std::uint32_t k = 0; k < matches; ++k) {
    put(0xC5, 8, true);  // length code 285: 258 bytes
    put(0, 5, true);     // distance code 0: 1 byte back
  }
  put(0, 7, true);  // end of block
  std::string out = "\x78\x01";
  out.resize(2 + (bits.size() + 7) / 8, '\0');
  for (std::size_t i = 0; i < bits.size(); ++i)
    if (bits[i]) out[2 + i / 8] = static_cast<char>(out[2 + i / 8] | (1 << (i % 8)));
  return out + Adler32(std::string(1 + std::size_t{258} * matches, byte));
}

// After the literal, each code is the very one the decoder is about to define, meaning the
// previous string plus its first byte. Code 258 thus stands for 2 bytes and 4095 for 3839, in all
// 7370880 bytes from one clear. No end code is put.
LzwCodes LzwBombCodes(char byte, LzwCodes codes) {
  codes.Put(256).Put(static_cast<std::uint8_t>(byte));
  for (std::uint32_t code = 258; code < 4096; ++code) codes.Put(code);
  return codes;
}

std::string ZlibStored(const std::string& bytes) {
  std::string out = "\x78\x01";  // Deflate with a 32 KiB window, no preset dictionary
  std::size_t at = 0;
  // Runs at least once, so empty input still gets its final block, of length 0. A stored block's
  // length has 16 bits: 70000 bytes become blocks of 65535 and 4465.
  do {
    const std::size_t n = std::min<std::size_t>(bytes.size() - at, 65535);
    const bool last = at + n == bytes.size();
    out += static_cast<char>(last ? 1 : 0);
    // The length and its complement, low byte first: 3 gives 03 00 FC FF.
    for (const std::size_t field : {n, n ^ 0xFFFF}) {
      out += static_cast<char>(field & 0xFF);
      out += static_cast<char>(field >> 8);
    }
    out += bytes.substr(at, n);
    at += n;
  } while (at < bytes.size());
  return out + Adler32(bytes);
}

}  // namespace shapemeasure
