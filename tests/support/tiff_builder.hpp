// Byte-exact TIFF files for the reader's tests, malformed ones included.
//
// Layout of what Build returns: the 8-byte header (16 for BigTIFF), then the data added with Data
// (so its offsets are known at once), then the one directory with the entries in the order they
// were set, the next-directory offset 0, and last the values too long for their entry's value
// field (4 bytes, 8 in BigTIFF).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace shapemeasure {

class TiffBuilder {
 public:
  enum Type : std::uint16_t { kAscii = 2, kShort = 3, kLong = 4, kLong8 = 16 };

  // A BigTIFF file has 8-byte directory counts, entry counts, value fields and offsets, and the
  // 20-byte entries they make.
  explicit TiffBuilder(bool bigEndian = false, bool bigTiff = false)
      : bigEndian_(bigEndian), bigTiff_(bigTiff) {}

  // Appends bytes to the data area and returns their offset in the file.
  std::uint32_t Data(const std::string& bytes);

  // Each replaces the first entry of the tag, or appends one. Values that fit in the entry's value
  // field (4 bytes, 8 in BigTIFF) are stored in it, left-justified; longer ones after the
  // directory.
  TiffBuilder& Shorts(std::uint16_t tag, const std::vector<std::uint32_t>& values);
  TiffBuilder& Longs(std::uint16_t tag, const std::vector<std::uint32_t>& values);
  TiffBuilder& Long8s(std::uint16_t tag, const std::vector<std::uint64_t>& values);
  TiffBuilder& Ascii(std::uint16_t tag, const std::string& bytes);
  TiffBuilder& Short(std::uint16_t tag, std::uint32_t value) { return Shorts(tag, {value}); }
  TiffBuilder& Long(std::uint16_t tag, std::uint32_t value) { return Longs(tag, {value}); }
  // An entry given field by field, the value field as a 32-bit number in the file's byte order.
  TiffBuilder& Raw(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t field);
  TiffBuilder& Remove(std::uint16_t tag);
  // Appends an entry even when the tag is already there.
  TiffBuilder& AppendShort(std::uint16_t tag, std::uint32_t value);

  std::string Build() const;

  // Numbers in the builder's byte order.
  std::string Bytes2(std::uint32_t value) const;
  std::string Bytes4(std::uint32_t value) const;
  std::string Bytes8(std::uint64_t value) const;
  // An offset or a count: Bytes4, or Bytes8 in BigTIFF.
  std::string Word(std::uint64_t value) const;

 private:
  struct Entry {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    std::string values;  // encoded values, or empty with a raw field
    std::uint32_t field;
  };
  TiffBuilder& Set(Entry entry);

  bool bigEndian_;
  bool bigTiff_;
  std::string data_;
  std::vector<Entry> entries_;
};

// A valid uncompressed-style image around the given strips: size, bits, compression, photometric
// 1 (minimum is black), rows per strip (0: no tag), and LONG strip tables pointing at the strips.
TiffBuilder StripImage(std::uint32_t width, std::uint32_t height, std::uint32_t bits,
                       const std::vector<std::string>& strips, std::uint32_t compression = 1,
                       std::uint32_t rowsPerStrip = 0, bool bigEndian = false);

// LZW codes packed most significant bit first, with the width the reader expects at each point
// (9 bits, growing after codes 510, 1022 and 2046 are defined, back to 9 after a clear code).
class LzwCodes {
 public:
  LzwCodes& Put(std::uint32_t code);
  // A code of the given width that leaves the width rules untouched (an end code written too
  // narrow).
  LzwCodes& PutWidth(std::uint32_t code, int width);
  int Width() const { return width_; }
  std::string Bytes() const;  // padded with zero bits to a whole byte

 private:
  std::vector<bool> bits_;
  int width_ = 9;
  std::uint32_t next_ = 258;
  bool afterClear_ = true;
};

// One full LZW table of a single byte value, appended to `codes`: clear, the byte, then every code
// from 258 up to 4095, each the string one byte longer than the last: about 5.4 kB of codes that
// decode to 1 + (3839 x 3840 / 2 - 1) bytes. Tables one after another make a larger LZW bomb.
LzwCodes LzwBombCodes(char byte = 'A', LzwCodes codes = {});

// A zlib stream that holds the bytes in stored (uncompressed) Deflate blocks of up to 65535 bytes,
// with its Adler-32 check; every byte of it is known, so tests can damage any part.
std::string ZlibStored(const std::string& bytes);

// A zlib stream of one fixed-Huffman block: the byte once, then `matches` copies of the longest
// match (258 bytes at distance 1), so 1 + 258 x matches bytes from 13 bits per match: a Deflate
// bomb.
std::string ZlibRepeats(char byte, std::uint32_t matches);

}  // namespace shapemeasure
