// Private to the label-image reader: the strip decoders, which turn the raw bytes of one strip into
// its uncompressed bytes.
//
// Start positions the file at a strip and resets the decoder; Decode delivers the strip's bytes,
// exactly as many as asked, in one call per strip; Finish, called right after, checks that the
// strip's data ended where its byte count ends and reports leftovers as a warning. The image
// assembly asks each strip for exactly the bytes its rows take, so the byte count is measured
// against what the rows really need. Every raw byte passes through the fill-order table before it
// is decoded.
//
// The outcome is that of a decoder taking one raw byte at a time and only when it needs one: raw
// bytes are read ahead in blocks, but a byte the file lacks or the strip's count does not cover
// fails only when the decoding really reaches it, and Finish sees the counts of bytes and bits left
// that such a decoder would have left.
//
// LZW strings are not kept in a table of their own: a code defined in a strip stands for bytes
// already delivered to that strip's output (where its prefix was delivered, one byte longer), so
// expanding a code is one copy out of the output, and Decode's output must be the whole strip.
//
// A Deflate strip is a zlib stream, inflated whole (libdeflate) from all of the strip's raw bytes
// into exactly the bytes its rows take: a stream that would give more is cut there (so a Deflate
// bomb ends at the strip's size), and reported by Finish; so are bytes of the count after the
// stream's end, those the file lacks included, as the other compressions report theirs.
//
// Fatal faults (Decode): kTooFewCodes, kPackBitsTooFewCodes, kLzwTooFewCodes,
// kLzwUnexpectedEndOfCode, kLzwBadCodeAfterClear, kLzwMissingClearCode, kLzwBadCode,
// kBadDeflateData (a damaged stream, or one that ends before the strip's rows do), and
// kUnexpectedEndOfFile when the file ends inside a strip (Finish of an LZW strip reads on to find
// the end code, so it can give that one too; a Deflate strip that the file cuts gives it in place
// of kBadDeflateData). kNoMemoryForCell when the inflater's state, or the room to cut an oversized
// Deflate stream (the strip's bytes and 64 KiB more, judged against memoryLimit), cannot be had.
// Warning texts (Finish): kTooManyCodes, kPackBitsTooManyData, kPackBitsTooManyCode,
// kLzwTooManyData, kLzwTooManyCode, kLzwMissingEndOfCode, kDeflateTooManyData,
// kDeflateTooManyCode.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "core/error.hpp"
#include "image/rif_file.hpp"

struct libdeflate_decompressor;

namespace shapemeasure {

namespace rif {

enum class StripCompression { kNone, kPackBits, kLzw, kDeflate };

class StripDecoder {
 public:
  // memoryLimit bounds the one request a strip may make of its own (see Deflate above).
  StripDecoder(ByteFile& file, const ReaderMessages& messages, StripCompression compression,
               bool reverseBits, std::uint64_t memoryLimit);

  void Start(std::uint64_t offset, std::uint64_t byteCount);
  // The whole strip's decoded bytes.
  Status Decode(std::span<std::uint8_t> out);
  Status Finish();

 private:
  Status DecodeNone(std::span<std::uint8_t> out);
  Status DecodePackBits(std::span<std::uint8_t> out);
  Status DecodeLzw(std::span<std::uint8_t> out);
  Status DecodeDeflate(std::span<std::uint8_t> out);

  // Makes at least one raw byte available; false with fatal_ set to the strip's own message when
  // its byte count is used up, or to kUnexpectedEndOfFile when the file is.
  bool Refill(Fault stripEnded);
  std::size_t Available() const { return inEnd_ - inNext_; }
  // Raw bytes of the strip not yet taken by the decoder, read ahead or not.
  std::uint64_t Left() const { return unread_ + Available(); }

  Status Fatal() const { return messages_.Fatal(fatal_); }
  // Sets the strip's message and gives it as the failure.
  Status Fail(Fault fault) {
    fatal_ = fault;
    return Fatal();
  }

  ByteFile& file_;
  const ReaderMessages& messages_;
  const StripCompression compression_;
  const std::array<std::uint8_t, 256>& fill_;
  const bool reverseBits_;
  const std::uint64_t memoryLimit_;
  Fault fatal_ = Fault::kUnexpectedEndOfFile;

  // Raw bytes read ahead, already through the fill-order table: in_[inNext_, inEnd_).
  std::vector<std::uint8_t> in_;
  std::size_t inNext_ = 0;
  std::size_t inEnd_ = 0;
  std::uint64_t unread_ = 0;  // bytes of the strip's count not yet read from the file

  // PackBits: >0 literal bytes still to copy, <0 negated copies of packRepeat_ still to deliver,
  // 0 the next raw byte is a header.
  std::int32_t packLength_ = 0;
  std::uint8_t packRepeat_ = 0;

  // LZW. The bit accumulator takes each raw byte at its low end, so the oldest unconsumed bit is
  // the highest; it is never cleared, since stale bits lie above every code assembled later.
  static constexpr int kTableSize = 4096 - 258;  // codes 258..4095
  std::uint32_t lzwBuffer_ = 0;
  std::int32_t lzwBits_ = 0;  // unconsumed bits at the low end
  std::int32_t lzwWidth_ = 9;
  std::uint32_t lzwMask_ = 511;
  std::uint64_t lzwRemaining_ = 0;  // bytes of the last string that the strip's rows did not take
  // Code c from 258 on stands for lzwLength_[c - 258] bytes of the current strip's output from
  // lzwStart_[c - 258] on.
  std::array<std::size_t, kTableSize> lzwStart_{};
  std::array<std::uint32_t, kTableSize> lzwLength_{};

  // Deflate: the inflater's state, allocated with the decoder, whether the current strip's stream
  // went on past its rows, and how many of its count's bytes lie after its end.
  struct FreeInflater {
    void operator()(libdeflate_decompressor* inflater) const;
  };
  std::unique_ptr<libdeflate_decompressor, FreeInflater> inflater_;
  std::vector<std::uint8_t> deflateIn_;  // the strip's raw bytes, whole
  bool deflateTooMany_ = false;
  std::uint64_t deflateLeft_ = 0;
};

}  // namespace rif

}  // namespace shapemeasure
