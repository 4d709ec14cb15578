// Private to the label-image reader: the byte source and the reader's message lines.
//
// ByteFile reads the TIFF file as raw bytes at a position that the reader sets freely. Positions
// are 64-bit, so every 32-bit offset of the file, plus whatever a directory scan adds to it, is a
// valid position; a position at or past the end simply has no bytes, and the next read reports the
// end. That is how an offset that points outside the file ends in Fault::kUnexpectedEndOfFile. Read
// serves strip data in bulk: what the window holds is copied, larger requests are read from the
// file straight into the caller's memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/c_file.hpp"
#include "core/error.hpp"
#include "image/rif.hpp"

namespace shapemeasure {

namespace rif {

class ByteFile {
 public:
  // False when the file cannot be opened for reading.
  bool Open(const std::string& path);

  void Seek(std::uint64_t position) { position_ = position; }
  void Skip(std::uint64_t count) { position_ += count; }

  // Copies up to count bytes from the position on and moves past them; fewer only at the end of the
  // file (or a read error, which counts as the end).
  std::size_t Read(std::uint8_t* out, std::size_t count);

  // The next byte, 0..255, or -1 at the end of the file; a read error counts as the end.
  int Next() {
    // One unsigned comparison covers positions both before and past the buffered window.
    if (position_ - start_ >= length_ && !Fill()) return -1;
    return buffer_[static_cast<std::size_t>(position_++ - start_)];
  }

 private:
  bool Fill();

  UniqueFile file_;
  std::vector<unsigned char> buffer_;
  std::uint64_t start_ = 0;     // file position of buffer_[0]
  std::uint64_t length_ = 0;    // bytes valid in buffer_
  std::uint64_t position_ = 0;  // position of the next byte to read
};

// The reader's lines: its faults, prefixed with the path the caller passed.
class ReaderMessages {
 public:
  ReaderMessages(const std::string& path, const WarningSink& warn) : path_(path), warn_(warn) {}

  const std::string& Path() const { return path_; }

  // "<path> : <text>\n"
  Failure Fatal(Fault fault) const { return Failure(fault, path_); }
  // "<path> : <text> (warning).\n", delivered to the sink at once.
  void Warn(Fault warning) const { warn_(Failure(warning, path_).message()); }

 private:
  const std::string& path_;
  const WarningSink& warn_;
};

}  // namespace rif

}  // namespace shapemeasure
