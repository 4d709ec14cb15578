// block_io — the binary mesh readers' input in blocks and their output in gathered lines, so that
// memory never depends on the size of a mesh.
//
// BlockReader: reads a C stream (owned by the caller) into a buffer of kBlockSize bytes, allocated
// once, and hands it out as records of at most kBlockSize bytes, which the buffer's end never
// splits, as single bytes, or as a look at what is buffered. It never requests more than the
// `length` it is given from the stream (no bound by default), so that a reader that knows where
// its data ends does not wait on a pipe for bytes it would ignore. A read that returns fewer bytes
// than requested ends the input. Pointers it hands out stay valid until its next call.
//
// LineWriter: gathers lines in a buffer of kBlockSize bytes and writes them to a C stream (owned by
// the caller) whenever the room left could not take a line of the `longestLine` bytes given, and
// on Close. A loss of output is seen only when the buffer is written out (ferror on the stream).
//
// Failures: none but the output's, which Close reports as Fault::kWriteError; the input's end
// or error shows as Take giving nullptr, Get and Peek giving EOF, Skip giving false.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "core/error.hpp"

namespace shapemeasure {

inline constexpr std::size_t kBlockSize = std::size_t{1} << 16;

class BlockReader {
 public:
  explicit BlockReader(std::FILE* input,
                       std::uint64_t length = std::numeric_limits<std::uint64_t>::max())
      : input_(input), unrequested_(length) {}

  // Buffers at least `size` (at most kBlockSize) bytes where the input still has them; returns
  // how many are buffered.
  std::size_t Fill(std::size_t size) {
    if (end_ - begin_ < size) Refill(size);
    return end_ - begin_;
  }
  const unsigned char* buffered() const { return buffer_.get() + begin_; }

  // The next `size` (at most kBlockSize) bytes, or nullptr when the input ends before them.
  const unsigned char* Take(std::size_t size) {
    if (Fill(size) < size) return nullptr;
    const unsigned char* record = buffer_.get() + begin_;
    begin_ += size;
    return record;
  }

  int Get() {
    if (begin_ == end_ && Fill(1) == 0) return EOF;
    return buffer_[begin_++];
  }
  int Peek() {
    if (begin_ == end_ && Fill(1) == 0) return EOF;
    return buffer_[begin_];
  }

  // Passes over `size` bytes; false when the input ends first.
  bool Skip(std::uint64_t size) {
    while (size != 0) {
      if (begin_ == end_ && Fill(1) == 0) return false;
      const std::size_t step =
          static_cast<std::size_t>(std::min<std::uint64_t>(size, end_ - begin_));
      begin_ += step;
      size -= step;
    }
    return true;
  }

 private:
  // Moves the bytes not yet taken to the front, so that a record is never split by the buffer's
  // end, then reads until `size` bytes are there or the input has ended.
  void Refill(std::size_t size) {
    unsigned char* const front = buffer_.get();
    std::memmove(front, front + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    while (end_ < size && unrequested_ != 0) {
      const auto wanted =
          static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize - end_, unrequested_));
      const std::size_t got = std::fread(front + end_, 1, wanted, input_);
      end_ += got;
      unrequested_ = got < wanted ? 0 : unrequested_ - got;
    }
  }

  std::FILE* input_;
  std::uint64_t unrequested_;  // 0 once the input has ended
  std::unique_ptr<unsigned char[]> buffer_ = std::make_unique<unsigned char[]>(kBlockSize);
  std::size_t begin_ = 0;  // the bytes read but not yet taken are [begin_, end_)
  std::size_t end_ = 0;
};

class LineWriter {
 public:
  LineWriter(std::FILE* output, std::size_t longestLine)
      : output_(output), longestLine_(longestLine) {}

  // Room for one line; Commit(end) keeps what was written up to end.
  char* Line() {
    if (kBlockSize - used_ < longestLine_) Flush();
    return buffer_.get() + used_;
  }
  void Commit(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.get()); }

  // Whether some of the output could not be written, as far as the stream has told so far.
  bool lost() const { return lost_; }

  // Writes out what is gathered, unless the output is already known to be lost, and passes the
  // outcome of the reading on: the lines already made are part of the answer even when a record
  // then fails.
  Status Close(Status outcome) {
    if (!lost_) Flush();
    if (outcome && lost_) return Failure(Fault::kWriteError);
    return outcome;
  }

 private:
  void Flush() {
    if (used_ != 0) std::fwrite(buffer_.get(), 1, used_, output_);
    used_ = 0;
    lost_ = std::ferror(output_) != 0;
  }

  std::FILE* output_;
  std::size_t longestLine_;
  std::unique_ptr<char[]> buffer_ = std::make_unique<char[]>(kBlockSize);
  std::size_t used_ = 0;
  bool lost_ = false;
};

}  // namespace shapemeasure
