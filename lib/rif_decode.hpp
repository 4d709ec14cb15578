// Private to the label-image reader: the strip decoders, which turn the raw bytes of one strip into
// its uncompressed bytes.
//
// Start positions the file at a strip and resets the decoder; Decode delivers exactly as many bytes
// as asked; Finish, called right after the strip's last row, checks that the strip's data ended
// where its byte count ends and reports leftovers as a warning. The image assembly asks each strip
// for exactly the bytes its rows take, so the byte count is measured against what the rows really
// need. Every raw byte passes through the fill-order table before it is decoded.
//
// Fatal texts (Decode): "too few codes.", "MPB too few codes.", "LZW too few codes.",
// "LZW unexpected end of code.", "LZW bad code after clear code.", "LZW missing clear code.",
// "LZW bad code.", and "unexpected end of file." when the file ends inside a strip (Finish of an
// LZW strip reads on to find the end code, so it can give that one too).
// Warning texts (Finish): "too many codes", "MPB too many data", "MPB too many code",
// "LZW too many data", "LZW too many code", "LZW missing end of code".
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "error.hpp"
#include "rif_file.hpp"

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
